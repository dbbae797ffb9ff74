/*
 * Wraps one Win32 popup window for the launcher. create registers the class, makes a hidden
 * topmost tool window at the 96-DPI size, links it to the object through GWLP_USERDATA, extends
 * the compositor frame over it and centres it. The window procedure finds the object through that
 * pointer and turns activation, focus, size, DPI and destroy messages into the stored callbacks.
 * m_window is the state everything shares: WM_DESTROY and the destructor both clear it along with
 * the user data, and from then on every public method does nothing or answers nothing.
 */
#include "hosts/windows/win32_spotlight_window.h"

#include <windows.h>
// after windows.h
#include <dwmapi.h>

#include "platform/windows/win32_text.h"

namespace zoralt {
namespace {

constexpr const wchar_t* kWindowClass = L"ZoraltSpotlightWindow";
constexpr const wchar_t* kTitle = L"Zoralt";
constexpr int kLogicalWidth = 680;
constexpr int kLogicalHeight = 450;

// The outer size for the DPI the window is shown at: there is no frame, so the outer and the
// client size agree.
SIZE size_for(UINT dpi) {
    // Scales by dpi / 96 with MulDiv's rounding: at 144 DPI the window is 680 · 144 / 96 = 1020 by
    // 450 · 144 / 96 = 675 pixels.
    return {MulDiv(kLogicalWidth, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI),
            MulDiv(kLogicalHeight, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI)};
}

UINT dpi_of(HWND window) {
    const UINT dpi = GetDpiForWindow(window);
    // GetDpiForWindow answers 0 for a handle that is not a window; 96 is used then, so the sizes
    // fall back to the logical ones.
    return dpi == 0 ? USER_DEFAULT_SCREEN_DPI : dpi;
}

}  // namespace

struct SpotlightWindowProcedure {
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        auto* self = reinterpret_cast<Win32SpotlightWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // Messages sent while CreateWindowExW runs get the default handling, because create has
        // not stored the pointer yet; so does anything after WM_DESTROY or the destructor clears
        // it.
        if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
        switch (message) {
            case WM_ACTIVATE:
                // Only deactivation calls the handler, and breaking instead of returning lets the
                // default procedure still handle activation.
                if (LOWORD(wparam) == WA_INACTIVE && self->m_focus_lost) self->m_focus_lost();
                break;
            case WM_SETFOCUS:
                if (self->m_focused) self->m_focused();
                return 0;
            case WM_SIZE:
                if (self->m_resized) self->m_resized(LOWORD(lparam), HIWORD(lparam));
                return 0;
            case WM_DPICHANGED: {
                // Moved to a monitor of another scale: the size the system suggests keeps the
                // logical size.
                const auto* suggested = reinterpret_cast<const RECT*>(lparam);
                // lparam points at the rectangle the system proposes, in the new DPI's pixels;
                // SWP_NOACTIVATE leaves activation as it was.
                SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                             suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
                return 0;
            }
            case WM_ERASEBKGND: return 1;  // the page paints everything
            case WM_DESTROY:
                // Clearing the pointer and the handle before calling m_closed means no later
                // message reaches the object, and every public method becomes a no-op.
                SetWindowLongPtrW(window, GWLP_USERDATA, 0);
                self->m_window = nullptr;
                if (self->m_closed) self->m_closed();
                return 0;
            default: break;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }
};

// The call's result is ignored, so when awareness is already set the process keeps the mode it
// has.
void become_dpi_aware() { SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2); }

Result<std::unique_ptr<Win32SpotlightWindow>> Win32SpotlightWindow::create() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = SpotlightWindowProcedure::procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = kWindowClass;
    // A second create finds the class already registered and goes on; any other failure ends with
    // the system's error text.
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return fail(last_win32_error_text());
    }
    std::unique_ptr<Win32SpotlightWindow> self(new Win32SpotlightWindow());
    // A popup has no frame or title bar; a tool window stays out of the taskbar and Alt+Tab.
    const SIZE initial = size_for(USER_DEFAULT_SCREEN_DPI);
    // Without WS_VISIBLE the window starts hidden. The 96-DPI size is only a start, since centre
    // below resizes the window for its monitor's DPI.
    self->m_window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kWindowClass, kTitle, WS_POPUP, 0, 0, initial.cx,
                                     initial.cy, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // On failure self is released with a null handle, so its destructor destroys nothing.
    if (self->m_window == nullptr) return fail(last_win32_error_text());
    SetWindowLongPtrW(self->m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self.get()));
    // The compositor's surface under the whole client area: where the page paints nothing (its
    // background is transparent), the desktop shows through. Without composition this fails and
    // the area stays the window's own.
    const MARGINS whole{-1, -1, -1, -1};
    DwmExtendFrameIntoClientArea(self->m_window, &whole);
    self->centre();
    return self;
}

Win32SpotlightWindow::~Win32SpotlightWindow() {
    if (m_window != nullptr) {
        // The pointer is cleared before DestroyWindow so that the WM_DESTROY it sends finds no
        // object, and m_closed is not called during destruction.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

void Win32SpotlightWindow::on_resized(std::function<void(int, int)> handler) {
    m_resized = std::move(handler);
    RECT client{};
    // The handler gets the current client size at once, not only at the next WM_SIZE.
    if (m_resized && m_window != nullptr && GetClientRect(m_window, &client)) m_resized(client.right, client.bottom);
}

void Win32SpotlightWindow::show() {
    if (m_window != nullptr) ShowWindow(m_window, SW_SHOW);
}

void Win32SpotlightWindow::restore() {
    // Only a minimised window is restored; a normal or hidden one is left as it is.
    if (m_window != nullptr && IsIconic(m_window)) ShowWindow(m_window, SW_RESTORE);
}

void Win32SpotlightWindow::focus() {
    if (m_window == nullptr) return;
    // The window is brought to the front before SetFocus, whose WM_SETFOCUS then reaches
    // m_focused.
    SetForegroundWindow(m_window);
    SetFocus(m_window);
}

void Win32SpotlightWindow::centre() {
    if (m_window == nullptr) return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    // The work area leaves out the taskbar; without monitor information the window stays where it
    // is.
    if (!GetMonitorInfoW(MonitorFromWindow(m_window, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const SIZE size = size_for(dpi_of(m_window));
    const RECT& work = monitor.rcWork;
    // Centres the window in the work area at the current DPI: a 1920 × 1040 work area at 96 DPI
    // puts the 680 × 450 window at (620, 295).
    const int x = work.left + (work.right - work.left - size.cx) / 2;
    const int y = work.top + (work.bottom - work.top - size.cy) / 2;
    // HWND_TOPMOST keeps the window in the topmost band, and with no show flag a hidden window
    // stays hidden.
    SetWindowPos(m_window, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE);
}

void Win32SpotlightWindow::hide() {
    if (m_window != nullptr) ShowWindow(m_window, SW_HIDE);
}

std::optional<bool> Win32SpotlightWindow::is_visible() const {
    if (m_window == nullptr) return std::nullopt;
    return IsWindowVisible(m_window) != FALSE;
}

std::optional<bool> Win32SpotlightWindow::has_focus() const {
    if (m_window == nullptr) return std::nullopt;
    // Answers whether this window is the system's foreground window.
    return GetForegroundWindow() == m_window;
}

}  // namespace zoralt
