// zoralt.exe: the launcher, its page in WebView2.
#include <windows.h>

#include <array>
#include <filesystem>

#include "hosts/windows/launcher.h"
#include "hosts/windows/webview2_runtime.h"

namespace {

std::filesystem::path program_folder() {
    std::array<wchar_t, 32768> self{};
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    return std::filesystem::path(std::wstring(self.data(), length)).parent_path();
}

zoralt::Result<std::unique_ptr<zoralt::WindowsPage>> start_web_page(HWND, zoralt::Backend&) {
    auto runtime = zoralt::find_webview2_runtime(program_folder());
    if (!runtime) return zoralt::fail(runtime.error());
    return zoralt::fail("this build cannot host the WebView2 Runtime " + runtime->version + " yet");
}

}  // namespace

int wmain(int argc, wchar_t** argv) { return zoralt::run_windows_launcher(argc, argv, start_web_page); }
