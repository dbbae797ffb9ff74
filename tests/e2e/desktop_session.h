// The real launcher in a private X session, as the end-to-end tests drive it: the program and
// its helpers started as child processes, and the X server questioned directly.
#pragma once

#include <sys/types.h>

#include <atomic>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct _XDisplay;

namespace zoralt::testing {

using namespace std::chrono_literals;

/// Runs a program to its end with this process's environment plus `env` (stdout and stderr
/// discarded); answers its exit code, -1 when it could not be started or was killed by a signal.
int run_program(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
                std::chrono::milliseconds timeout = 20s);

/// The build's zoralt (or ZORALT_EXECUTABLE) with `args`.
std::vector<std::string> launcher_command(const std::vector<std::string>& args);

/// A program started through a small keeper process that reaps it and every process it leaves
/// behind (the web view's helpers), so that no zombie outlives the test.
class ProcessTree {
public:
    /// Starts `command` with its standard error in `stderr_file` and the environment of this
    /// process plus `env`.
    ProcessTree(const std::vector<std::string>& command, const std::map<std::string, std::string>& env,
                const std::filesystem::path& stderr_file);
    /// Stops the program if it still runs and waits for its whole tree.
    ~ProcessTree();
    ProcessTree(const ProcessTree&) = delete;
    ProcessTree& operator=(const ProcessTree&) = delete;

    /// Waits for the program (and what it started) to end by itself; its exit code, or nothing
    /// on timeout.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout);

    /// The program's own process id (not the keeper's), for a test that signals it directly.
    pid_t program_pid() const { return m_program; }

private:
    pid_t m_keeper = -1;
    pid_t m_program = -1;
    std::optional<int> m_exit;
};

/// A page served on the loopback interface, one answer per connection, for navigations that would
/// succeed were they allowed; counts the connections made to it.
class LoopbackPage {
public:
    LoopbackPage();
    ~LoopbackPage();
    LoopbackPage(const LoopbackPage&) = delete;
    LoopbackPage& operator=(const LoopbackPage&) = delete;

    std::string url() const;
    int connections() const { return m_connections; }

private:
    int m_fd;
    int m_port = 0;
    std::atomic<int> m_connections{0};
    std::thread m_thread;
};

/// An Xlib connection of the test's own to the private server.
class XClient {
public:
    explicit XClient(const std::string& display_name);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    _XDisplay* display() const { return m_display; }

    /// The top-level window named `title` (the launcher's toplevel, not its hidden leader).
    std::optional<unsigned long> find_window(const std::string& title, int width, int height);
    bool is_viewable(unsigned long window);
    /// Whether the X input focus is on `window` or inside it.
    bool has_focus(unsigned long window);
    /// The window's position on the root window.
    std::pair<int, int> position(unsigned long window);

    /// Whether a window manager has announced itself (_NET_SUPPORTING_WM_CHECK on the root).
    bool window_manager_running();

    /// The window manager's active window (_NET_ACTIVE_WINDOW), if any.
    std::optional<unsigned long> active_window();

    /// Makes a plain window of our own, maps it and gives it the input focus.
    unsigned long focus_new_window();

    /// Waits until the program that owns `window` (a GTK toplevel) has handled every X event sent
    /// to it before this call, key presses included: its answer to a _NET_WM_PING comes back
    /// through the server after everything it did before. False when no answer came in time.
    bool round_trip(unsigned long window, std::chrono::milliseconds timeout = 10s);

    /// Starts counting MapNotify and UnmapNotify of `window`.
    void watch_mapping(unsigned long window);
    /// The map and unmap notifications received since watch_mapping() or the last call.
    std::pair<int, int> take_mapping_counts();

private:
    std::string m_display_name;
    _XDisplay* m_display = nullptr;
    std::vector<unsigned long> m_own_windows;
    long m_pings = 0;
};

/// Polls `condition` every 20 ms until it holds or `timeout` passes; answers its last value.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace zoralt::testing
