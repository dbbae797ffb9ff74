// zoralt.exe: the launcher, its page in WebView2.
#include <windows.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "app/backend.h"
#include "hosts/windows/launcher.h"
#include "hosts/windows/webview2_page.h"
#include "hosts/windows/webview2_runtime.h"
#include "platform/windows/known_folders.h"

namespace {

// A buffer of 32768 wide characters holds the executable's path, and the returned length cuts it,
// so a failed call (length zero) gives an empty path and an empty folder.
std::filesystem::path program_folder() {
    std::array<wchar_t, 32768> self{};
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    return std::filesystem::path(std::wstring(self.data(), length)).parent_path();
}

// Every failure returns its error text, which run_windows_launcher prints after "Failed to setup
// app: " before it ends the program. A set, non-empty ZORALT_TRACE_FILE becomes the page's trace
// file, the same variable the launcher reads for its own focus-lost trace.
zoralt::Result<std::unique_ptr<zoralt::WindowsPage>> start_web_page(HWND window, zoralt::Backend& backend) {
    auto runtime = zoralt::find_webview2_runtime(program_folder());
    if (!runtime) return zoralt::fail(runtime.error());
    const auto profile = zoralt::web_view_profile_folder();
    if (!profile) return zoralt::fail("the local application data folder is unknown");
    zoralt::WebView2Page::Options options{*profile, std::nullopt};
    if (const wchar_t* trace = _wgetenv(L"ZORALT_TRACE_FILE"); trace && *trace) options.trace_file = trace;
    auto page = zoralt::WebView2Page::start(window, backend.dispatcher(), backend.events(), runtime.value(),
                                            std::move(options));
    if (!page) return zoralt::fail(page.error());
    return std::unique_ptr<zoralt::WindowsPage>(std::move(page).value());
}

}  // namespace

int wmain(int argc, wchar_t** argv) { return zoralt::run_windows_launcher(argc, argv, start_web_page); }
