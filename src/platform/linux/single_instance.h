// One launcher per user: the first start listens on a Unix socket named from the identifier;
// later starts hand their working folder and arguments over to it and end, and zoralt-call can
// hand it one command for its dispatcher.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commands/dispatcher.h"
#include "support/result.h"

namespace zoralt {

/// One framed message on the instance socket: a 4-byte big-endian length, then that many bytes:
/// a kind byte and the body.
///   SecondStart  body "{cwd}|{args}" (arguments joined with "|", the program path first)
///   Command      body {command} "\0" {args as JSON text}
///   Reply        body "1" or "0" (the answer's ok flag), then the answer's JSON
struct InstanceMessage {
    enum class Kind : char { SecondStart = 'S', Command = 'C', Reply = 'R' };

    Kind kind = Kind::Reply;
    std::string body;

    friend bool operator==(const InstanceMessage&, const InstanceMessage&) = default;
};

/// Frames larger than this are refused: nothing legitimate comes near it, and a peer must not
/// make us buffer without end.
inline constexpr std::size_t kMaxInstanceMessage = std::size_t{16} * 1024 * 1024;

std::string encode_instance_message(const InstanceMessage& message);

struct InstanceParse {
    enum class State { Incomplete, Complete, Invalid };
    State state = State::Incomplete;
    InstanceMessage message;   // set when Complete
    std::size_t consumed = 0;  // bytes of the frame when Complete
};

/// Reads the frame at the front of `bytes`. Incomplete until the whole frame is there; Invalid
/// for an oversized length, an unknown kind or an empty frame. Never throws on any input.
InstanceParse parse_instance_message(std::string_view bytes);

/// "{cwd}|{arg0}|{arg1}|..." as a second start hands it over.
std::string second_start_text(const std::filesystem::path& cwd, int argc, const char* const* argv);

/// A command as a Command body, and back; nothing for a body without the separator.
std::string command_body(std::string_view command, std::string_view args_text);
std::optional<std::pair<std::string, std::string>> split_command_body(std::string_view body);

/// The answer as a Reply body, and back; nothing for a malformed body.
std::string reply_body(const Answer& answer);
std::optional<Answer> parse_reply_body(std::string_view body);

/// The socket's path: "$XDG_RUNTIME_DIR/app.kelvane.zoralt/instance.sock", or, without a usable
/// runtime folder (an absolute path to a folder of this user), "/tmp/app.kelvane.zoralt-{uid}/
/// instance.sock". Does not create anything. The launcher and zoralt-call both find it here.
std::filesystem::path instance_socket_path();

class SingleInstance {
public:
    /// Called on the main thread (the GLib default main context) for each request of a peer
    /// that runs as the same user.
    struct Handlers {
        std::function<void(std::string_view handover)> second_start;
        std::function<Answer(std::string_view command, std::string_view args_text)> command;
    };

    enum class Outcome {
        First,       // this start listens; later starts reach it
        HandedOver,  // a running instance took the hand-over; this start should end with 0
        // Neither: the folder is not ours alone, the socket cannot be made, or an instance is
        // there but did not answer in time. The start must end: it cannot tell whether another
        // launcher runs, and two would overwrite each other's files.
        Failed,
    };

    /// Connects to a running instance and hands it `handover`, waiting 5 s at most; when none
    /// listens (no socket, or a stale one, which is removed) binds the socket itself, 0600 in a
    /// folder that it creates 0700 and that must be this user's and closed to others.
    SingleInstance(std::filesystem::path socket_path, std::string_view handover);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Outcome outcome() const { return m_outcome; }
    /// Why this start Failed, in one line for the user.
    const std::string& problem() const { return m_problem; }

    /// Starts serving peers from the GLib default main context. Only for the First outcome.
    void serve(Handlers handlers);

    /// Stops serving and removes the socket file; also done by the destructor.
    void close();

private:
    struct Server;

    std::filesystem::path m_path;
    Outcome m_outcome = Outcome::Failed;
    std::string m_problem;
    int m_listen_fd = -1;
    std::unique_ptr<Server> m_server;
};

/// Hands one command to a running launcher of this user and waits for its answer. Nothing when
/// no launcher listens (the caller may then run it itself). A launcher that is there but does not
/// let us in within 5 s, or breaks the exchange once it has the command, is answered with an error
/// text: the command never runs twice, nor beside a live launcher.
std::optional<Answer> forward_command_to_launcher(std::string_view command, std::string_view args_text);

}  // namespace zoralt
