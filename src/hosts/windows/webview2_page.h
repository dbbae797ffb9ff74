// The launcher's page in WebView2: the built page served from memory on one origin, the command
// bridge over web messages, events posted to the page, and nothing else let in or out.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "hosts/windows/launcher.h"
#include "hosts/windows/webview2_runtime.h"
#include "support/result.h"

namespace zoralt {

class Dispatcher;
class EventHub;

class WebView2Page : public WindowsPage {
public:
    struct Options {
        /// The web view's own profile: %LOCALAPPDATA%\app.kelvane.zoralt.
        std::filesystem::path user_data_folder;
        /// Where refused navigations are noted for the tests ("navigation-refused <uri>").
        std::optional<std::filesystem::path> trace_file;
    };

    /// Starts the runtime's environment and a controller in `window` and navigates to the page.
    /// Returns once the web view exists (pumping this thread's messages until then, at most a
    /// minute), or with the reason it could not be made. Main thread; the calls and callbacks of
    /// the web view all happen on it.
    static Result<std::unique_ptr<WebView2Page>> start(HWND__* window, Dispatcher& dispatcher, EventHub& events,
                                                       const WebView2Runtime& runtime, Options options);
    ~WebView2Page() override;
    WebView2Page(const WebView2Page&) = delete;
    WebView2Page& operator=(const WebView2Page&) = delete;

    void resize(int width, int height) override;
    void focus() override;

    struct State;

private:
    explicit WebView2Page(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

/// The page's origin and its first document.
inline constexpr const wchar_t* kWebView2PageOrigin = L"https://zoralt.example/";
inline constexpr const wchar_t* kWebView2StartPage = L"https://zoralt.example/index.html";

}  // namespace zoralt
