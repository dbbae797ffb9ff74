/*
 * Provides system-wide shortcuts on Windows through RegisterHotKey on a window. with_window makes
 * a hidden message-only window whose user data points back at the facility. Its procedure turns
 * WM_HOTKEY into a pressed call and starts a thread that polls the key until it is up. That thread
 * then posts a private message, which becomes the released call on the window's thread.
 * register_shortcut maps the combination to a virtual key and modifiers and records id to key, and
 * the procedure and unregister_all read that record.
 */
#include "platform/windows/hotkey_shortcut.h"

#include <windows.h>

#include <string>
#include <thread>

#include "platform/windows/win32_text.h"

namespace zoralt {

namespace {

constexpr const wchar_t* kWindowClass = L"ZoraltHotKeyWindow";
// WM_APP and above are left to applications, so this cannot clash with a system message.
constexpr UINT kReleasedMessage = WM_APP + 2;
constexpr DWORD kReleasePoll = 50;

}  // namespace

// The facility's own window: WM_HOTKEY from the system, the release from the watching thread.
struct HotKeyWindow {
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        // Null until with_window stores the facility, so messages sent while the window is created
        // go to the default procedure.
        auto* facility = reinterpret_cast<HotKeyShortcut*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (facility == nullptr) return DefWindowProcW(window, message, wparam, lparam);
        if (message == WM_HOTKEY) {
            const auto registered = facility->m_registered.find(static_cast<int>(wparam));
            // A hot key id not registered by this facility is ignored.
            if (registered == facility->m_registered.end()) return 0;
            facility->m_handler(true);
            // The key is watched until it is up; the window may be gone by then, and the post fails.
            std::thread([window, key = registered->second] {
                while ((GetAsyncKeyState(key) & 0x8000) != 0) Sleep(kReleasePoll);
                // Posting, rather than calling the handler from this thread, puts the released
                // call on the window's thread, after the pressed one.
                PostMessageW(window, kReleasedMessage, 0, 0);
            }).detach();
            return 0;
        }
        if (message == kReleasedMessage) {
            facility->m_handler(false);
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }
};

std::unique_ptr<HotKeyShortcut> HotKeyShortcut::with_window(Handler handler) {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = HotKeyWindow::procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kWindowClass;
    // A second facility reuses the class the first one registered.
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
    HWND window =
        CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return nullptr;
    auto facility = std::make_unique<HotKeyShortcut>(window);
    facility->m_owns_window = true;
    facility->m_handler = std::move(handler);
    // The pointer stays valid while the facility lives, because the unique_ptr moves ownership,
    // not the object.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(facility.get()));
    return facility;
}

// Hot keys are unregistered before the window they belong to is destroyed.
HotKeyShortcut::~HotKeyShortcut() {
    unregister_all();
    if (m_owns_window) DestroyWindow(m_window);
}

Status HotKeyShortcut::register_shortcut(const Shortcut& shortcut) {
    const auto virtual_key = windows_virtual_key(shortcut.key);
    if (!virtual_key)
        return fail("Unable to register hotkey: Unknown VKCode for " + std::string(key_name(shortcut.key)));
    // MOD_NOREPEAT stops repeated WM_HOTKEY messages while the combination is held.
    UINT modifiers = MOD_NOREPEAT;
    if (shortcut.modifiers & kModAlt) modifiers |= MOD_ALT;
    if (shortcut.modifiers & kModControl) modifiers |= MOD_CONTROL;
    if (shortcut.modifiers & kModShift) modifiers |= MOD_SHIFT;
    if (shortcut.modifiers & kModSuper) modifiers |= MOD_WIN;
    // Hot key ids of an application lie in 0x0000-0xBFFF.
    const int id = static_cast<int>(shortcut_id(shortcut) % 0xC000);
    if (!RegisterHotKey(m_window, id, modifiers, *virtual_key)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HOTKEY_ALREADY_REGISTERED)
            return fail("HotKey already registered: " + describe_shortcut(shortcut));
        return fail(win32_error_text(error));
    }
    // Kept so that the procedure knows which key to watch for release and unregister_all knows
    // which ids to free.
    m_registered[id] = *virtual_key;
    return ok_status();
}

void HotKeyShortcut::unregister_all() {
    for (const auto& [id, key] : m_registered) UnregisterHotKey(m_window, id);
    m_registered.clear();
}

}  // namespace zoralt
