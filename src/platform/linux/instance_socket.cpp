#include "platform/linux/instance_socket.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "model/package_info.h"
#include "support/result.h"

namespace zoralt {
namespace {

using Clock = std::chrono::steady_clock;

// A second start only waits for the acknowledgement; the first instance answers it at once.
constexpr auto kHandoverTimeout = std::chrono::seconds(5);
// A forwarded command may search the disk or wait for a save dialog.
constexpr auto kCommandTimeout = std::chrono::seconds(120);
// A peer that connects and then says nothing is dropped after this.
constexpr unsigned kIdlePeerSeconds = 10;

std::string errno_text(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

std::string not_answered(const std::filesystem::path& path) {
    return "a launcher is already running (" + path.string() + ") but did not answer within " +
           std::to_string(kHandoverTimeout.count()) + " s";
}

// Our own folder: a directory owned by us that nobody else may enter. One that belongs to someone
// else, is a link, or has been opened to others is never used (nor repaired): whoever could enter
// it may have left a socket of their own there.
Status ensure_private_folder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(errno_text("cannot create the folder " + folder.string()));
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return fail(errno_text("cannot read the folder " + folder.string()));
    if (!S_ISDIR(info.st_mode)) return fail(folder.string() + " is not a folder");
    if (info.st_uid != ::geteuid())
        return fail("the folder " + folder.string() + " belongs to user " + std::to_string(info.st_uid) +
                    ", not to this user");
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return fail("the folder " + folder.string() + " is open to other users (mode " + mode + ", not 0700)");
    }
    return ok_status();
}

std::optional<sockaddr_un> socket_address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

bool peer_is_same_user(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == ::geteuid();
}

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

// Connects, waiting until `deadline` at most: a launcher that has stopped accepting lets its
// backlog fill, and a plain connect would then wait for it for ever. Answers the fd, or -1 with
// errno set (EAGAIN when the deadline passed).
int connect_to(const std::filesystem::path& path, Clock::time_point deadline) {
    const auto address = socket_address(path);
    if (!address) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int wait_ms = std::max(remaining_ms(deadline), 1);
    const timeval wait{wait_ms / 1000, (wait_ms % 1000) * 1000};
    (void)::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved == EINPROGRESS ? EAGAIN : saved;
        return -1;
    }
    return fd;
}

// Whether a failed connect shows that no launcher listens there (no socket, one left behind, or a
// path nothing could listen on), as opposed to a listener that did not let us in in time.
bool nobody_listens(int error) { return error != EAGAIN && error != EWOULDBLOCK && error != EINTR; }

bool write_all(int fd, std::string_view data, Clock::time_point deadline) {
    while (!data.empty()) {
        const ssize_t written = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0) {
            data.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd entry{fd, POLLOUT, 0};
            const int left = remaining_ms(deadline);
            if (left == 0 || ::poll(&entry, 1, left) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

// Reads until the first message is whole; nothing when the deadline passes, the peer hangs up or
// the bytes cannot be a message. Bytes after the message are dropped: one request per connection.
std::optional<std::string> read_message(int fd, const InstanceFraming& framing, Clock::time_point deadline) {
    std::string buffer;
    char chunk[64 * 1024];
    for (;;) {
        const auto scan = framing.scan(buffer);
        if (scan.state == FrameScan::State::Complete) return buffer.substr(0, scan.size);
        if (scan.state == FrameScan::State::Invalid) return std::nullopt;
        pollfd entry{fd, POLLIN, 0};
        const int left = remaining_ms(deadline);
        if (left == 0) return std::nullopt;
        const int ready = ::poll(&entry, 1, left);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        const ssize_t count = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (count <= 0) return std::nullopt;
        buffer.append(chunk, static_cast<std::size_t>(count));
    }
}

// One request over a fresh connection; nothing when the exchange breaks, the deadline passes or
// the answer is not a reply.
std::optional<std::string> exchange(int fd, const InstanceFraming& framing, std::string_view request,
                                    Clock::time_point deadline) {
    if (!write_all(fd, request, deadline)) return std::nullopt;
    auto reply = read_message(fd, framing, deadline);
    if (!reply || !framing.is_reply(*reply)) return std::nullopt;
    return reply;
}

}  // namespace

std::filesystem::path instance_socket_path() {
    const std::string folder_name(kPackage.identifier);
    // Only a runtime folder of our own: one inherited from another user (su without a login
    // shell keeps the variable) is theirs to manage, and their launcher's folder may be in it.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        struct stat info {};
        if (::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid())
            return std::filesystem::path(runtime) / folder_name / "instance.sock";
    }
    return std::filesystem::path("/tmp") / (folder_name + "-" + std::to_string(::geteuid())) / "instance.sock";
}

// ---------------------------------------------------------------------------------------------

struct InstanceSocket::Server {
    struct Peer {
        Server* server = nullptr;
        int fd = -1;
        guint read_source = 0;
        guint idle_source = 0;
        std::string buffer;
    };

    InstanceFraming framing;
    Responder responder;
    guint accept_source = 0;
    std::set<Peer*> peers;

    ~Server() {
        if (accept_source) g_source_remove(accept_source);
        for (Peer* peer : peers) drop(peer, false);
    }

    // Forgets a peer: its sources, its socket and itself.
    void drop(Peer* peer, bool erase = true) {
        if (peer->read_source) g_source_remove(peer->read_source);
        if (peer->idle_source) g_source_remove(peer->idle_source);
        ::close(peer->fd);
        if (erase) peers.erase(peer);
        delete peer;
    }

    static gboolean on_accept(gint fd, GIOCondition, gpointer data) {
        auto* server = static_cast<Server*>(data);
        const int peer_fd = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (peer_fd < 0) return G_SOURCE_CONTINUE;
        // Only our own user's programs may show the window or run commands.
        if (!peer_is_same_user(peer_fd)) {
            ::close(peer_fd);
            return G_SOURCE_CONTINUE;
        }
        auto* peer = new Peer{server, peer_fd, 0, 0, {}};
        server->peers.insert(peer);
        peer->read_source = g_unix_fd_add(peer_fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                          &Server::on_readable, peer);
        peer->idle_source = g_timeout_add_seconds(kIdlePeerSeconds, &Server::on_idle_peer, peer);
        return G_SOURCE_CONTINUE;
    }

    static gboolean on_idle_peer(gpointer data) {
        auto* peer = static_cast<Peer*>(data);
        peer->idle_source = 0;
        peer->server->drop(peer);
        return G_SOURCE_REMOVE;
    }

    static gboolean on_readable(gint fd, GIOCondition, gpointer data) {
        auto* peer = static_cast<Peer*>(data);
        Server* server = peer->server;
        char chunk[64 * 1024];
        const ssize_t count = ::recv(fd, chunk, sizeof chunk, 0);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) return G_SOURCE_CONTINUE;
        if (count <= 0) {
            peer->read_source = 0;
            server->drop(peer);
            return G_SOURCE_REMOVE;
        }
        peer->buffer.append(chunk, static_cast<std::size_t>(count));
        const auto scan = server->framing.scan(peer->buffer);
        if (scan.state == FrameScan::State::Incomplete) return G_SOURCE_CONTINUE;

        // One request per connection. Our sources go before the handler runs: a handler may spin
        // a nested main loop (a dialog), which must not read this peer again.
        peer->read_source = 0;
        if (peer->idle_source) g_source_remove(peer->idle_source);
        peer->idle_source = 0;
        if (scan.state == FrameScan::State::Complete) server->answer(peer, peer->buffer.substr(0, scan.size));
        server->drop(peer);
        return G_SOURCE_REMOVE;
    }

    void answer(Peer* peer, const std::string& request) {
        const auto reply = responder ? responder(request) : std::nullopt;
        if (reply) (void)write_all(peer->fd, *reply, Clock::now() + kHandoverTimeout);
    }
};

InstanceSocket::InstanceSocket(std::filesystem::path socket_path, std::string_view handover, InstanceFraming framing)
    : m_path(std::move(socket_path)), m_framing(framing) {
    if (auto folder = ensure_private_folder(m_path.parent_path()); !folder) {
        m_problem = folder.error();
        return;
    }
    const auto address = socket_address(m_path);
    if (!address) {
        m_problem = "the path of the instance socket is too long: " + m_path.string();
        return;
    }
    // Two attempts: another start may bind between our failed connect and our bind.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto deadline = Clock::now() + kHandoverTimeout;
        const int fd = connect_to(m_path, deadline);
        if (fd >= 0) {
            if (!peer_is_same_user(fd)) {
                ::close(fd);
                m_problem = "the instance socket " + m_path.string() + " belongs to another user";
                return;
            }
            const auto reply = exchange(fd, m_framing, handover, deadline);
            ::close(fd);
            if (reply) {
                m_outcome = Outcome::HandedOver;
            } else {
                m_problem = not_answered(m_path);
            }
            return;
        }
        if (!nobody_listens(errno)) {
            m_problem = not_answered(m_path);
            return;
        }
        if (errno == ECONNREFUSED) {
            // A socket file without a listener: left behind by an instance that did not exit cleanly.
            ::unlink(m_path.c_str());
        } else if (errno != ENOENT) {
            m_problem = errno_text("cannot connect to " + m_path.string());
            return;
        }

        const int listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (listen_fd < 0) {
            m_problem = errno_text("cannot make the instance socket");
            return;
        }
        if (::bind(listen_fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
            const int saved = errno;
            ::close(listen_fd);
            if (saved == EADDRINUSE) continue;
            errno = saved;
            m_problem = errno_text("cannot bind " + m_path.string());
            return;
        }
        // The folder already keeps others out; the file's own mode says the same.
        (void)::chmod(m_path.c_str(), 0600);
        if (::listen(listen_fd, 16) != 0) {
            m_problem = errno_text("cannot listen on " + m_path.string());
            ::close(listen_fd);
            ::unlink(m_path.c_str());
            return;
        }
        m_listen_fd = listen_fd;
        m_outcome = Outcome::First;
        return;
    }
    m_problem = "another start took the instance socket " + m_path.string() + " at the same time";
}

InstanceSocket::~InstanceSocket() { close(); }

void InstanceSocket::serve(Responder responder) {
    if (m_listen_fd < 0 || m_server) return;
    m_server = std::make_unique<Server>();
    m_server->framing = m_framing;
    m_server->responder = std::move(responder);
    m_server->accept_source = g_unix_fd_add(m_listen_fd, G_IO_IN, &Server::on_accept, m_server.get());
}

void InstanceSocket::close() {
    m_server.reset();
    if (m_listen_fd >= 0) {
        ::close(m_listen_fd);
        m_listen_fd = -1;
        ::unlink(m_path.c_str());
    }
}

ForwardedRequest forward_to_instance(const InstanceFraming& framing, std::string_view request) {
    const auto path = instance_socket_path();
    const int fd = connect_to(path, Clock::now() + kHandoverTimeout);
    // A launcher that is there but does not let us in must not find its command run beside it.
    if (fd < 0)
        return {nobody_listens(errno) ? ForwardedRequest::State::nobody_listens : ForwardedRequest::State::no_answer,
                {}};
    if (!peer_is_same_user(fd)) {
        ::close(fd);
        return {ForwardedRequest::State::nobody_listens, {}};
    }
    auto reply = exchange(fd, framing, request, Clock::now() + kCommandTimeout);
    ::close(fd);
    if (!reply) return {ForwardedRequest::State::no_answer, {}};
    return {ForwardedRequest::State::answered, std::move(*reply)};
}

}  // namespace zoralt
