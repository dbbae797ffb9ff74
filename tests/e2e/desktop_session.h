// The real launcher in a private X session, as the end-to-end tests drive it: the program and
// its helpers started as child processes (support/child_process.h), and the X server questioned
// directly.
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

#include "support/child_process.h"
#include "support/eventually.h"

struct _XDisplay;

namespace zoralt::testing {

using namespace std::chrono_literals;

/// The build's zoralt (or ZORALT_EXECUTABLE) with `args`.
std::vector<std::string> launcher_command(const std::vector<std::string>& args);

/// A copy of the build's launcher, with zoralt-call beside it, standing in a folder of its own, for
/// what depends on where the programs stand (the autostart entry, GNOME's keybinding). Removed
/// with its folder at the end.
class LauncherCopy {
public:
    enum class Folder {
        /// Only root and the test's user can change it or any folder above it: a folder under /run
        /// when the tests run as root, else one beside the build's launcher (the checkout is the
        /// user's own), wherever the checkout stands.
        private_to_the_user,
        /// Any user can write it: a world-writable folder in the system's temporary folder.
        writable_by_everyone,
    };
    explicit LauncherCopy(Folder folder);
    ~LauncherCopy();
    LauncherCopy(const LauncherCopy&) = delete;
    LauncherCopy& operator=(const LauncherCopy&) = delete;

    const std::filesystem::path& program() const { return m_program; }

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_program;
};

/// How the launcher and the other programs that start helpers of their own are run: as a whole
/// tree, with `env` and their standard error in `stderr_file`.
inline ChildProcess::Options whole_tree(std::map<std::string, std::string> env, std::filesystem::path stderr_file) {
    return {.env = std::move(env), .stderr_file = std::move(stderr_file), .whole_tree = true};
}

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

}  // namespace zoralt::testing
