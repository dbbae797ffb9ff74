#include "platform/windows/win32_clipboard.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/windows/dib_file.h"
#include "platform/windows/win32_text.h"

namespace zoralt {

namespace {

// Another program may hold the clipboard open for a moment (it reads or writes it): try again
// this many times, this long apart, before saying it is held.
constexpr int kOpenTries = 10;
constexpr DWORD kOpenPause = 10;

// Image files are not taken above this: 64 MiB holds even an uncompressed 4K screenshot.
constexpr SIZE_T kMaxImageBytes = 64U << 20;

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

// The format browsers and image editors place a PNG file under, beside a bitmap: it keeps alpha,
// which a bitmap may lack, and is preferred for that.
UINT png_format() {
    static const UINT format = RegisterClipboardFormatW(L"PNG");
    return format;
}

// What taking one format's bytes from the clipboard came to.
struct TakenData {
    enum class Outcome { data, absent, too_large, unusable, occupied };
    Outcome outcome = Outcome::absent;
    std::string bytes;
};

// Copies one format's data, with the clipboard open only for that.
TakenData take_data(UINT format, SIZE_T limit) {
    using Outcome = TakenData::Outcome;
    OpenClipboardScope open(nullptr);
    if (!open) return {Outcome::occupied, {}};
    // It may have gone since the caller looked, without the clipboard open.
    if (!IsClipboardFormatAvailable(format)) return {Outcome::absent, {}};
    HANDLE data = GetClipboardData(format);
    if (data == nullptr) return {Outcome::unusable, {}};
    const SIZE_T size = GlobalSize(data);
    if (size > limit) return {Outcome::too_large, {}};
    const auto* bytes = static_cast<const char*>(GlobalLock(data));
    if (bytes == nullptr) return {Outcome::unusable, {}};
    TakenData taken{Outcome::data, std::string(bytes, size)};
    GlobalUnlock(data);
    return taken;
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

std::shared_ptr<Win32Clipboard> Win32Clipboard::open(ClipboardImageDecoder decode_image) {
    std::shared_ptr<Win32Clipboard> clipboard(new Win32Clipboard());
    clipboard->m_decode_image = std::move(decode_image);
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

Result<ClipboardImage> Win32Clipboard::read_image() {
    using Outcome = TakenData::Outcome;
    const UINT formats[] = {png_format(), CF_DIBV5, CF_DIB};
    bool undecodable = false;
    for (const UINT format : formats) {
        // Asked without opening the clipboard, so an empty one is not opened three times.
        if (!IsClipboardFormatAvailable(format)) continue;
        auto taken = take_data(format, kMaxImageBytes);
        if (taken.outcome == Outcome::occupied) return fail(kClipboardOccupied);
        if (taken.outcome == Outcome::absent) continue;
        // Present, but too large to take or not given: not an empty clipboard.
        if (taken.outcome != Outcome::data || !m_decode_image) {
            undecodable = true;
            continue;
        }
        std::optional<std::string> file = std::move(taken.bytes);
        if (format != png_format()) file = bitmap_file_of_dib(*file);
        auto image = file ? m_decode_image(*file) : Result<ClipboardImage>(fail(kClipboardConversionFailed));
        if (!image) {
            undecodable = true;
            continue;
        }
        return image;
    }
    return fail(undecodable ? kClipboardConversionFailed : kClipboardEmpty);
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
