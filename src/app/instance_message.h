// What a running launcher and the later starts of the program say to each other: a later start
// hands over its working folder and arguments, zoralt-call hands over one command, and the
// launcher replies. Pure, so that every message form can be tested and fuzzed alone; the socket
// that carries them is the platform's.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "commands/dispatcher.h"

namespace zoralt {

/// One framed message: a 4-byte big-endian length, then that many bytes: a kind byte and the body.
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

/// What the running launcher does with the requests of later starts. Main thread.
struct InstanceHandlers {
    std::function<void(std::string_view handover)> second_start;
    std::function<Answer(std::string_view command, std::string_view args_text)> command;
};

/// The launcher's reply (a whole frame) to one request frame: a second start is acknowledged
/// after its handler ran, a command answered with its handler's answer (an error answer for a
/// malformed one, or when there is no handler). Nothing for a frame that is not a request.
std::optional<std::string> answer_instance_request(std::string_view request, const InstanceHandlers& handlers);

/// What zoralt-call reports when the launcher is there but gives no usable reply.
inline const Answer kLauncherDidNotAnswer{false, "\"The running launcher did not answer\""};

/// The answer inside a reply frame; kLauncherDidNotAnswer when it holds none.
Answer answer_of_reply(std::string_view reply);

}  // namespace zoralt
