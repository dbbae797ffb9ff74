/*
 * Support for the end-to-end tests: copies of the launcher in folders with chosen permissions, the
 * command line for the build's launcher, an Xlib client that finds, inspects and focuses windows
 * on the test's X server, and a small HTTP server on the loopback interface that counts the
 * connections it receives. XClient uses a single display connection for its queries and for
 * counting map events, so watch_mapping() must come before take_mapping_counts(). LoopbackPage
 * answers on its own thread until its destructor shuts the listening socket down.
 */
#include "e2e/desktop_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "support/test_paths.h"

namespace zoralt::testing {
namespace {

// The build's launcher, unless ZORALT_EXECUTABLE names another.
std::string launcher_executable() {
    const char* path = std::getenv("ZORALT_EXECUTABLE");
    // An empty ZORALT_EXECUTABLE counts as unset, so the compiled-in path is used.
    return path && *path ? path : ZORALT_EXECUTABLE_PATH;
}

}  // namespace

LauncherCopy::LauncherCopy(Folder folder) {
    namespace fs = std::filesystem;
    fs::path parent = fs::temp_directory_path();
    if (folder == Folder::private_to_the_user) {
        // As root, the copy goes under /run; otherwise it goes into the folder that holds the
        // launcher.
        parent = ::geteuid() == 0 ? fs::path("/run") : fs::path(launcher_executable()).parent_path();
    }
    std::string pattern = (parent / "zoralt-copy-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place in pattern's buffer, so afterwards pattern holds the
    // name of the folder it made.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder like " + pattern);
    m_folder = pattern;
    // writable_by_everyone gives mode 01777, with the sticky bit as on the system's temporary
    // folder; otherwise the mode is 0755, so only the owner can write.
    fs::permissions(m_folder, folder == Folder::writable_by_everyone
                                  ? fs::perms::all | fs::perms::sticky_bit
                                  : fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    m_program = m_folder / "zoralt";
    // copy_file fails if the target already exists; the folder was just made, so nothing is there
    // yet.
    fs::copy_file(launcher_executable(), m_program);
    fs::copy_file(ZORALT_CALL_PATH, m_folder / "zoralt-call");
}

LauncherCopy::~LauncherCopy() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::vector<std::string> launcher_command(const std::vector<std::string>& args) {
    std::vector<std::string> command{launcher_executable()};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

XClient::XClient(const std::string& display_name)
    : m_display_name(display_name), m_display(XOpenDisplay(display_name.c_str())) {
    if (!m_display) throw std::runtime_error("cannot open display " + display_name);
}

XClient::~XClient() {
    // Windows made by focus_new_window() are destroyed before the connection that owns them
    // closes.
    for (const auto window : m_own_windows) XDestroyWindow(m_display, window);
    XCloseDisplay(m_display);
}

std::optional<unsigned long> XClient::find_window(const std::string& title, int width, int height) {
    Window root = DefaultRootWindow(m_display);
    Window root_return = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    std::optional<unsigned long> found;
    // Top-level windows, and with a window manager their frames' children.
    std::vector<Window> pending{root};
    // The search goes down at most three levels below the root and stops at the first level with a
    // match. Without a window manager, a top-level window is found on the first pass; with one, it
    // sits inside a frame and is found on the second or third.
    for (int depth = 0; depth < 3 && !found; ++depth) {
        std::vector<Window> next;
        for (const Window window : pending) {
            // XQueryTree fails for a window destroyed since it was listed; that window is skipped.
            if (!XQueryTree(m_display, window, &root_return, &parent, &children, &count)) continue;
            for (unsigned i = 0; i < count; ++i) next.push_back(children[i]);
            if (children) XFree(children);
        }
        for (const Window window : next) {
            char* name = nullptr;
            XWindowAttributes attributes{};
            if (XFetchName(m_display, window, &name) && name) {
                const bool same = title == name;
                XFree(name);
                // Matching the size as well as the title keeps a window of the same title but a
                // different size from being taken.
                if (same && XGetWindowAttributes(m_display, window, &attributes) && attributes.width == width &&
                    attributes.height == height) {
                    found = window;
                    break;
                }
            }
        }
        pending = std::move(next);
    }
    return found;
}

bool XClient::is_viewable(unsigned long window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
}

bool XClient::has_focus(unsigned long window) {
    Window focused = None;
    int revert = 0;
    XGetInputFocus(m_display, &focused, &revert);
    // The loop walks up the parent chain from the focused window and stops at None, at
    // PointerRoot, or after 64 steps.
    for (int depth = 0; focused != None && focused != PointerRoot && depth < 64; ++depth) {
        if (focused == window) return true;
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, focused, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        // Reaching the root means `window` is not an ancestor of the focus.
        if (focused == root) return false;
        focused = parent;
    }
    return false;
}

std::pair<int, int> XClient::position(unsigned long window) {
    int x = 0;
    int y = 0;
    Window child = None;
    // Translates the window's origin into root coordinates. The result is not checked, so a failed
    // call returns (0, 0).
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return {x, y};
}

bool XClient::window_manager_running() {
    const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    // Asks for one 32-bit item of type WINDOW from the root; any other type or count means no
    // window manager has announced itself.
    const int status = XGetWindowProperty(m_display, DefaultRootWindow(m_display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &left, &data);
    if (data) XFree(data);
    return status == Success && type == XA_WINDOW && count == 1;
}

std::optional<unsigned long> XClient::active_window() {
    const Atom active = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> window;
    if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), active, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &left, &data) == Success &&
        type == XA_WINDOW && count == 1 && data)
        window = *reinterpret_cast<unsigned long*>(data);
    if (data) XFree(data);
    return window;
}

unsigned long XClient::focus_new_window() {
    const Window window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 200, 100, 0, 0, 0);
    m_own_windows.push_back(window);
    XSelectInput(m_display, window, StructureNotifyMask);
    XMapWindow(m_display, window);
    XEvent event{};
    // Waiting for MapNotify first matters because XSetInputFocus on a window that is not yet
    // viewable is an error.
    do XWindowEvent(m_display, window, StructureNotifyMask, &event);
    while (event.type != MapNotify);
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    XSync(m_display, False);
    return window;
}

bool XClient::round_trip(unsigned long window, std::chrono::milliseconds timeout) {
    // A connection of its own, so that the answer (sent to the root window for the window
    // manager's eyes) never mixes with the events counted on the main one.
    Display* display = XOpenDisplay(m_display_name.c_str());
    if (!display) return false;
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // Each call uses a new stamp, so a late answer to an earlier ping is not taken for this one.
    const long stamp = ++m_pings;

    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = protocols;
    request.xclient.format = 32;
    // The _NET_WM_PING layout: data.l[0] holds the protocol atom, l[1] the timestamp and l[2] the
    // window.
    request.xclient.data.l[0] = static_cast<long>(ping);
    request.xclient.data.l[1] = stamp;
    request.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &request);
    XFlush(display);

    const bool answered = eventually(
        [&] {
            // Every queued event is drained on each poll; events that are not the matching answer
            // are dropped.
            while (XPending(display)) {
                XEvent event{};
                XNextEvent(display, &event);
                if (event.type == ClientMessage && event.xclient.message_type == protocols &&
                    static_cast<Atom>(event.xclient.data.l[0]) == ping && event.xclient.data.l[1] == stamp)
                    return true;
            }
            return false;
        },
        timeout);
    XCloseDisplay(display);
    return answered;
}

void XClient::watch_mapping(unsigned long window) {
    // StructureNotifyMask is what delivers MapNotify and UnmapNotify for the window. The sync
    // makes the selection take effect before the drain below throws away anything received
    // earlier.
    XSelectInput(m_display, window, StructureNotifyMask);
    XSync(m_display, False);
    (void)take_mapping_counts();
}

std::pair<int, int> XClient::take_mapping_counts() {
    // XSync first, so that events the server produced before this call are already in the queue
    // when it is drained.
    XSync(m_display, False);
    int maps = 0;
    int unmaps = 0;
    XEvent event{};
    while (XPending(m_display)) {
        XNextEvent(m_display, &event);
        if (event.type == MapNotify) ++maps;
        if (event.type == UnmapNotify) ++unmaps;
    }
    return {maps, unmaps};
}

// The address leaves the port at 0, so bind lets the kernel pick a free port; getsockname then
// reads that port back.
LoopbackPage::LoopbackPage() : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    ::listen(m_fd, 8);
    m_thread = std::thread([this] {
        for (int peer; (peer = ::accept(m_fd, nullptr, nullptr)) >= 0;) {
            // A connection is counted before anything is read from it, so even one that sends no
            // request is counted.
            ++m_connections;
            char request[4096];
            (void)::recv(peer, request, sizeof request, 0);
            const std::string page = "<!doctype html><title>elsewhere</title>";
            const std::string response =
                "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(page.size()) +
                "\r\n\r\n" + page;
            (void)::send(peer, response.data(), response.size(), MSG_NOSIGNAL);
            ::close(peer);
        }
    });
}

LoopbackPage::~LoopbackPage() {
    ::shutdown(m_fd, SHUT_RDWR);
    m_thread.join();
    ::close(m_fd);
}

// The path only labels the address; the server sends the same page for any path.
std::string LoopbackPage::url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/elsewhere"; }

}  // namespace zoralt::testing
