/*
 * Frames messages with a 4-byte big-endian length that covers a kind byte and the body, and reads
 * them back from a buffer that may still be growing. encode_instance_message and
 * parse_instance_message are inverses for any complete frame, and the body helpers build and split
 * the Command and Reply bodies inside a frame. answer_instance_request parses a request, runs the
 * matching handler and wraps its Answer with reply_frame. answer_of_reply unpacks such a frame on
 * the caller's side.
 */
#include "app/instance_message.h"

namespace zoralt {
namespace {

constexpr std::size_t kHeaderSize = 4;

std::string reply_frame(const Answer& answer) {
    return encode_instance_message({InstanceMessage::Kind::Reply, reply_body(answer)});
}

}  // namespace

std::string encode_instance_message(const InstanceMessage& message) {
    // The length counts the kind byte plus the body: body "ab" gives length 3 and the 7-byte frame
    // 00 00 00 03, kind, 'a', 'b'.
    const std::size_t size = 1 + message.body.size();
    std::string frame;
    frame.reserve(kHeaderSize + size);
    for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((size >> shift) & 0xff));
    frame.push_back(static_cast<char>(message.kind));
    frame += message.body;
    return frame;
}

InstanceParse parse_instance_message(std::string_view bytes) {
    InstanceParse parse;
    if (bytes.size() < kHeaderSize) return parse;
    std::size_t size = 0;
    for (std::size_t i = 0; i < kHeaderSize; ++i) size = (size << 8) | static_cast<unsigned char>(bytes[i]);
    // Zero leaves no room for the kind byte. An oversized length is refused from the header alone,
    // before any body is buffered.
    if (size == 0 || size > kMaxInstanceMessage) {
        parse.state = InstanceParse::State::Invalid;
        return parse;
    }
    // The kind is checked as soon as it arrives, so garbage is refused without waiting for it.
    if (bytes.size() > kHeaderSize) {
        const char kind = bytes[kHeaderSize];
        if (kind != 'S' && kind != 'C' && kind != 'R') {
            parse.state = InstanceParse::State::Invalid;
            return parse;
        }
    }
    // The parse stays Incomplete until size bytes follow the header. Bytes past the frame are left
    // out of consumed, for the caller's next frame.
    if (bytes.size() - kHeaderSize < size) return parse;
    parse.state = InstanceParse::State::Complete;
    parse.message.kind = static_cast<InstanceMessage::Kind>(bytes[kHeaderSize]);
    parse.message.body = std::string(bytes.substr(kHeaderSize + 1, size - 1));
    parse.consumed = kHeaderSize + size;
    return parse;
}

std::string second_start_text(const std::filesystem::path& cwd, int argc, const char* const* argv) {
    std::string text = cwd.string();
    text += '|';
    for (int i = 0; i < argc; ++i) {
        if (i > 0) text += '|';
        text += argv[i];
    }
    return text;
}

std::string command_body(std::string_view command, std::string_view args_text) {
    std::string body(command);
    body += '\0';
    body += args_text;
    return body;
}

std::optional<std::pair<std::string, std::string>> split_command_body(std::string_view body) {
    // Splits at the first NUL, so the command part never holds one while the argument text may; a
    // body of "go", NUL, NUL, "x" gives "go" and an argument text starting with NUL.
    const auto separator = body.find('\0');
    if (separator == std::string_view::npos) return std::nullopt;
    return std::pair{std::string(body.substr(0, separator)), std::string(body.substr(separator + 1))};
}

std::string reply_body(const Answer& answer) { return (answer.ok ? "1" : "0") + answer.json; }

std::optional<Answer> parse_reply_body(std::string_view body) {
    // Only "0" or "1" may lead; "1" alone reads as ok with empty JSON.
    if (body.empty() || (body[0] != '0' && body[0] != '1')) return std::nullopt;
    return Answer{body[0] == '1', std::string(body.substr(1))};
}

std::optional<std::string> answer_instance_request(std::string_view request, const InstanceHandlers& handlers) {
    const auto parsed = parse_instance_message(request);
    if (parsed.state != InstanceParse::State::Complete) return std::nullopt;
    switch (parsed.message.kind) {
        case InstanceMessage::Kind::SecondStart:
            // The acknowledgement is sent whether or not a second_start handler is set.
            if (handlers.second_start) handlers.second_start(parsed.message.body);
            return reply_frame(Answer{true, "null"});
        case InstanceMessage::Kind::Command: {
            const auto command = split_command_body(parsed.message.body);
            if (!command) return reply_frame(Answer{false, "\"Malformed command request\""});
            if (!handlers.command) return reply_frame(Answer{false, "\"The launcher takes no commands\""});
            return reply_frame(handlers.command(command->first, command->second));
        }
        case InstanceMessage::Kind::Reply: break;
    }
    return std::nullopt;
}

Answer answer_of_reply(std::string_view reply) {
    const auto parsed = parse_instance_message(reply);
    if (parsed.state == InstanceParse::State::Complete && parsed.message.kind == InstanceMessage::Kind::Reply)
        if (auto answer = parse_reply_body(parsed.message.body)) return *answer;
    return kLauncherDidNotAnswer;
}

}  // namespace zoralt
