// The launcher page in a WebKitGTK web view: its files served from the app's own zoralt://
// scheme, the command bridge, and the delivery of backend events.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "commands/dispatcher.h"
#include "services/event_hub.h"

struct _GtkWidget;

namespace zoralt {

class WebkitPage {
public:
    struct Options {
        /// Lets WebKitWebDriver drive this view (the "--automation" argument).
        bool automation = false;
        /// Written once the page has loaded, run its script and subscribed to its event (tests
        /// wait for it). Nothing when unset.
        std::optional<std::filesystem::path> ready_file;
        /// Gets a line "navigation-refused <address>" for every navigation the view refuses, so
        /// that tests can wait for the refusal itself. Nothing when unset.
        std::optional<std::filesystem::path> trace_file;
    };

    /// Fills `window` (a GtkWindow) with a web view on an ephemeral web context; nothing is
    /// kept on disk. The web process runs in WebKit's bubblewrap sandbox where bubblewrap works,
    /// and without it elsewhere. Requests from the page run through `dispatcher` (slow commands
    /// bound for any thread on a worker, the rest on the main thread), each answered exactly once,
    /// on the main thread, in arrival order; `events` deliver into the page. Main thread only.
    WebkitPage(_GtkWidget* window, Dispatcher& dispatcher, EventHub& events, Options options);

    /// Settings WebKit reads only from the environment. Call first in main(), before any thread
    /// starts (setenv is not safe alongside other threads). The constructor and load() remove
    /// them again once WebKit has read them, so that programs the launcher starts do not inherit them.
    static void prepare_process();

    /// Starts finding out, in a child process, whether the page's web process can be sandboxed
    /// here; the constructor takes the answer (and asks itself when this was not called). Call it
    /// before the toolkit starts, which then hides the wait. Main thread only.
    static void start_sandbox_check();

    ~WebkitPage();
    WebkitPage(const WebkitPage&) = delete;
    WebkitPage& operator=(const WebkitPage&) = delete;

    /// Starts loading zoralt://app/index.html.
    void load();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace zoralt
