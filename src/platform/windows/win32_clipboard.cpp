#include "platform/windows/win32_clipboard.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/windows/win32_text.h"

namespace zoralt {

namespace {

// Another program may hold the clipboard open for a moment (it reads or writes it): try again
// this many times, this long apart, before saying it is held.
constexpr int kOpenTries = 10;
constexpr DWORD kOpenPause = 10;

constexpr UINT kWriteMessage = WM_APP + 1;
constexpr const wchar_t* kWindowClass = L"ZoraltClipboardWindow";

// The clipboard, open while this lives.
class OpenClipboardScope {
public:
    explicit OpenClipboardScope(HWND owner) {
        for (int attempt = 0; attempt < kOpenTries; ++attempt) {
            if (OpenClipboard(owner)) {
                m_open = true;
                return;
            }
            Sleep(kOpenPause);
        }
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    ~OpenClipboardScope() {
        if (m_open) CloseClipboard();
    }
    explicit operator bool() const { return m_open; }

private:
    bool m_open = false;
};

// The formats by which a program asks monitors and histories to leave its content alone.
UINT exclude_format() {
    static const UINT format = RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing");
    return format;
}
UINT history_format() {
    static const UINT format = RegisterClipboardFormatW(L"CanIncludeInClipboardHistory");
    return format;
}

// Whether the open clipboard's content is marked as not for monitors (a secret).
bool marked_secret() {
    if (IsClipboardFormatAvailable(exclude_format())) return true;
    if (!IsClipboardFormatAvailable(history_format())) return false;
    HANDLE data = GetClipboardData(history_format());
    if (data == nullptr) return true;  // marked, but unreadable: treated as the stricter answer
    const void* bytes = GlobalLock(data);
    if (bytes == nullptr) return true;
    DWORD allowed = 0;
    const bool whole = GlobalSize(data) >= sizeof(allowed);
    if (whole) std::memcpy(&allowed, bytes, sizeof(allowed));
    GlobalUnlock(data);
    return !whole || allowed == 0;
}

}  // namespace

// The window's messages: clipboard updates wake wait_for_change, writes arrive from write_text.
struct Win32ClipboardWindow {
    struct Write {
        const std::string* text;
        Status* result;
    };

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        auto* clipboard = reinterpret_cast<Win32Clipboard*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        switch (message) {
            case WM_CLIPBOARDUPDATE:
                if (clipboard != nullptr) {
                    std::lock_guard guard(clipboard->m_lock);
                    clipboard->m_updated.notify_all();
                }
                return 0;
            case kWriteMessage: {
                auto* write = reinterpret_cast<Write*>(lparam);
                *write->result = clipboard->place_text(*write->text);
                return 0;
            }
            case WM_DESTROY:
                RemoveClipboardFormatListener(window);
                PostQuitMessage(0);
                return 0;
            default: return DefWindowProcW(window, message, wparam, lparam);
        }
    }
};

std::shared_ptr<Win32Clipboard> Win32Clipboard::open() {
    std::shared_ptr<Win32Clipboard> clipboard(new Win32Clipboard());
    std::promise<HWND> made;
    auto window = made.get_future();
    clipboard->m_thread = std::thread([raw = clipboard.get(), &made] { raw->run_window(made); });
    clipboard->m_window = window.get();
    if (clipboard->m_window == nullptr) {
        clipboard->m_thread.join();
        return nullptr;
    }
    return clipboard;
}

void Win32Clipboard::run_window(std::promise<HWND>& made) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = Win32ClipboardWindow::procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kWindowClass;
    RegisterClassExW(&window_class);  // fails harmlessly when a second clipboard registered it
    HWND window =
        CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        made.set_value(nullptr);
        return;
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    if (!AddClipboardFormatListener(window)) {
        DestroyWindow(window);
        made.set_value(nullptr);
        return;
    }
    made.set_value(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
}

Win32Clipboard::~Win32Clipboard() {
    // Closing the window ends its thread's loop.
    if (m_window != nullptr) PostMessageW(m_window, WM_CLOSE, 0, 0);
    if (m_thread.joinable()) m_thread.join();
}

std::optional<std::uint64_t> Win32Clipboard::change_count() { return GetClipboardSequenceNumber(); }

void Win32Clipboard::wait_for_change(std::uint64_t seen, std::chrono::milliseconds limit) {
    std::unique_lock lock(m_lock);
    m_updated.wait_for(lock, limit, [seen] { return GetClipboardSequenceNumber() != seen; });
}

ClipboardText Win32Clipboard::read_text(std::size_t max_bytes) {
    OpenClipboardScope open(nullptr);
    if (!open) return ClipboardText::failure();
    if (marked_secret()) return ClipboardText::nothing();
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) return ClipboardText::nothing();
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data == nullptr) return ClipboardText::failure();
    const auto* units = static_cast<const wchar_t*>(GlobalLock(data));
    if (units == nullptr) return ClipboardText::failure();
    const std::size_t capacity = GlobalSize(data) / sizeof(wchar_t);
    const std::wstring_view text(units, std::find(units, units + capacity, L'\0') - units);
    // Each UTF-16 unit becomes at least one UTF-8 byte: a text of more units is too large for sure.
    std::optional<std::string> utf8;
    if (text.size() <= max_bytes) utf8 = from_wide(text);
    GlobalUnlock(data);
    if (!utf8 || utf8->size() > max_bytes) return ClipboardText::nothing();
    return ClipboardText::of(std::move(*utf8));
}

Status Win32Clipboard::write_text(const std::string& text) {
    // On the window's thread, which owns what is placed and answers other programs about it.
    Status result = fail(kClipboardOccupied);
    Win32ClipboardWindow::Write write{&text, &result};
    SendMessageW(m_window, kWriteMessage, 0, reinterpret_cast<LPARAM>(&write));
    return result;
}

Status Win32Clipboard::place_text(const std::string& text) {
    const std::wstring wide = to_wide(text);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
    if (memory == nullptr) return fail(kClipboardUnknownError + last_win32_error_text());
    auto* target = static_cast<wchar_t*>(GlobalLock(memory));
    std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, target);
    GlobalUnlock(memory);
    OpenClipboardScope open(m_window);
    if (!open) {
        GlobalFree(memory);
        return fail(kClipboardOccupied);
    }
    EmptyClipboard();
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) {
        GlobalFree(memory);
        return fail(kClipboardUnknownError + last_win32_error_text());
    }
    return ok_status();  // the clipboard owns the memory now
}

}  // namespace zoralt
