// Where the WebView2 runtime that shows the page is: found as its own loader does, without it.
#pragma once

#include <filesystem>
#include <string>

#include "support/result.h"

namespace zoralt {

struct WebView2Runtime {
    enum class Kind {
        loader,     // a WebView2Loader.dll placed beside the program: its exports create the environment
        installed,  // the installed (Evergreen) runtime's EmbeddedBrowserWebView.dll
    };
    Kind kind = Kind::installed;
    std::filesystem::path library;
    std::string version;  // the installed runtime's version; empty for a loader
};

/// A WebView2Loader.dll in `program_folder` when there is one; otherwise the runtime the registry
/// names under EdgeUpdate's ClientState for the Stable channel, per machine (the 32-bit view)
/// first, then per user, where its version ("pv") is neither missing, empty nor 0.0.0.0 and its
/// folder ("EBWebView"; without one, the version's folder under the install root of that hive)
/// holds EBWebView\x64\EmbeddedBrowserWebView.dll. The error text a user reads when there is none.
Result<WebView2Runtime> find_webview2_runtime(const std::filesystem::path& program_folder);

/// The error text of find_webview2_runtime() when no runtime is installed.
inline constexpr const char* kNoWebView2Runtime =
    "the WebView2 Runtime is not installed; install it from Microsoft and start Zoralt again";

}  // namespace zoralt
