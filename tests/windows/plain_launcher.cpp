// The launcher with a plain child window where the web view would be: everything around the page
// (start-up, the window, the shortcut, later starts, the blur rule) runs as in zoralt.exe, where
// Wine has no WebView2 runtime.
#include <windows.h>

#include <memory>

#include "hosts/windows/launcher.h"

namespace {

class PlainPage : public zoralt::WindowsPage {
public:
    explicit PlainPage(HWND child) : m_child(child) {}
    void resize(int width, int height) override { MoveWindow(m_child, 0, 0, width, height, TRUE); }
    void focus() override {}

private:
    HWND m_child;
};

zoralt::Result<std::unique_ptr<zoralt::WindowsPage>> start_plain_page(HWND window, zoralt::Backend&) {
    HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (child == nullptr) return zoralt::fail("no child window");
    return std::unique_ptr<zoralt::WindowsPage>(std::make_unique<PlainPage>(child));
}

}  // namespace

int wmain(int argc, wchar_t** argv) { return zoralt::run_windows_launcher(argc, argv, start_plain_page); }
