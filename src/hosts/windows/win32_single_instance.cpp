#include "hosts/windows/win32_single_instance.h"

#include <windows.h>

#include <string>

namespace zoralt {
namespace {

constexpr const wchar_t* kMutexName = L"app.kelvane.zoralt-sim";
constexpr const wchar_t* kWindowClass = L"app.kelvane.zoralt-sic";
constexpr const wchar_t* kWindowTitle = L"app.kelvane.zoralt-siw";
// WM_COPYDATA's dwData for a later start's folder and arguments.
constexpr ULONG_PTR kSecondStart = 0x606;
// No folder and argument list comes near this; a larger message is not ours.
constexpr DWORD kMaxText = 1 << 20;
// A launcher that does not take the message within this is hung: the later start gives up
// rather than hang with it.
constexpr UINT kHandOverLimitMs = 10000;

}  // namespace

struct InstanceWindow {
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message != WM_COPYDATA) return DefWindowProcW(window, message, wparam, lparam);
        auto* instance = reinterpret_cast<Win32SingleInstance*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        if (instance == nullptr || data == nullptr || data->dwData != kSecondStart || data->cbData > kMaxText) {
            return FALSE;
        }
        std::string_view text(static_cast<const char*>(data->lpData), data->lpData ? data->cbData : 0);
        if (const auto end = text.find('\0'); end != std::string_view::npos) text = text.substr(0, end);
        if (instance->m_second_start) instance->m_second_start(text);
        return TRUE;
    }
};

Win32SingleInstance::Win32SingleInstance(std::string_view second_start_text) {
    m_mutex = CreateMutexW(nullptr, TRUE, kMutexName);
    if (m_mutex == nullptr || GetLastError() != ERROR_ALREADY_EXISTS) return;
    CloseHandle(m_mutex);
    m_mutex = nullptr;
    HWND running = FindWindowW(kWindowClass, kWindowTitle);
    if (running == nullptr) {
        m_outcome = Outcome::Unreached;
        return;
    }
    // The user started us, so we may bring a window to the front; the running launcher may not
    // unless we pass that on, and its panel would open behind the active window.
    DWORD running_process = 0;
    GetWindowThreadProcessId(running, &running_process);
    AllowSetForegroundWindow(running_process);
    std::string text(second_start_text);
    COPYDATASTRUCT data{};
    data.dwData = kSecondStart;
    data.cbData = static_cast<DWORD>(text.size() + 1);  // with its NUL
    data.lpData = text.data();
    DWORD_PTR answer = 0;
    const bool taken = SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                                           kHandOverLimitMs, &answer) != 0;
    m_outcome = taken ? Outcome::HandedOver : Outcome::Unanswered;
}

Win32SingleInstance::~Win32SingleInstance() { close(); }

void Win32SingleInstance::serve(std::function<void(std::string_view)> second_start) {
    if (m_outcome != Outcome::First || m_window != nullptr) return;
    m_second_start = std::move(second_start);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = InstanceWindow::procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
    // Never seen, never activated, not on the taskbar; a top-level window, so FindWindowW sees it.
    m_window = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, kWindowClass,
                               kWindowTitle, WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (m_window != nullptr) SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void Win32SingleInstance::close() {
    if (m_window != nullptr) DestroyWindow(m_window);
    m_window = nullptr;
    if (m_mutex != nullptr) {
        ReleaseMutex(m_mutex);
        CloseHandle(m_mutex);
    }
    m_mutex = nullptr;
}

}  // namespace zoralt
