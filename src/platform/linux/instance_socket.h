// One launcher per user, on a Unix socket named from the identifier: the first start listens;
// later starts and zoralt-call connect, send one request, read one reply and hang up. The socket
// carries whole messages and leaves what they say to its caller (app/instance_message.h), which
// tells it where a message ends.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zoralt {

/// How far the bytes read so far go towards the first message.
struct FrameScan {
    enum class State { Incomplete, Complete, Invalid };
    State state = State::Incomplete;
    std::size_t size = 0;  // the message's length when Complete
};

/// What the socket needs to know of the messages it carries. Both must accept any bytes.
struct InstanceFraming {
    /// Where the first message ends; Invalid hangs up at once, without waiting for more.
    FrameScan (*scan)(std::string_view bytes) = nullptr;
    /// Whether a whole message is a reply, the only answer that ends an exchange.
    bool (*is_reply)(std::string_view message) = nullptr;
};

/// The socket's path: "$XDG_RUNTIME_DIR/app.kelvane.zoralt/instance.sock", or, without a usable
/// runtime folder (an absolute path to a folder of this user), "/tmp/app.kelvane.zoralt-{uid}/
/// instance.sock". Does not create anything. The launcher and zoralt-call both find it here.
std::filesystem::path instance_socket_path();

class InstanceSocket {
public:
    /// Answers one request of a peer that runs as the same user with the reply message, or with
    /// nothing to hang up without one. Called on the main thread (the GLib default main context).
    using Responder = std::function<std::optional<std::string>(std::string_view request)>;

    enum class Outcome {
        First,       // this start listens; later starts reach it
        HandedOver,  // a running instance took the hand-over; this start should end with 0
        // Neither: the folder is not ours alone, the socket cannot be made, or an instance is
        // there but did not answer in time. The start must end: it cannot tell whether another
        // launcher runs, and two would overwrite each other's files.
        Failed,
    };

    /// Connects to a running instance and sends it the `handover` message, waiting 5 s at most
    /// for a reply; when none listens (no socket, or a stale one, which is removed) binds the
    /// socket itself, 0600 in a folder that it creates 0700 and that must be this user's and
    /// closed to others.
    InstanceSocket(std::filesystem::path socket_path, std::string_view handover, InstanceFraming framing);
    ~InstanceSocket();
    InstanceSocket(const InstanceSocket&) = delete;
    InstanceSocket& operator=(const InstanceSocket&) = delete;

    Outcome outcome() const { return m_outcome; }
    /// Why this start Failed, in one line for the user.
    const std::string& problem() const { return m_problem; }

    /// Starts serving peers from the GLib default main context. Only for the First outcome.
    void serve(Responder responder);

    /// Stops serving and removes the socket file; also done by the destructor.
    void close();

private:
    struct Server;

    std::filesystem::path m_path;
    InstanceFraming m_framing;
    Outcome m_outcome = Outcome::Failed;
    std::string m_problem;
    int m_listen_fd = -1;
    std::unique_ptr<Server> m_server;
};

/// What became of a request handed to the running launcher.
struct ForwardedRequest {
    enum class State {
        nobody_listens,  // no launcher of this user runs: the caller may do the work itself
        no_answer,       // one is there but did not let us in within 5 s, or broke the exchange
        answered,        // `reply` holds its reply message
    };
    State state = State::nobody_listens;
    std::string reply;
};

/// Sends one request to the launcher listening at instance_socket_path() and waits up to 120 s
/// for its reply: a forwarded command may search the disk or wait for a save dialog.
ForwardedRequest forward_to_instance(const InstanceFraming& framing, std::string_view request);

}  // namespace zoralt
