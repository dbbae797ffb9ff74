/*
 * Binds the instance messages to the instance socket: frames are found and replies are recognised
 * by parsing them, and that one framing serves both the listening launcher and a forwarding
 * zoralt-call. SingleInstance encodes its handover as a SecondStart message before the socket is
 * built, and serve hands each request to answer_instance_request together with the handlers.
 * forward_command_to_launcher sends a Command message and turns the outcome into nothing, a fixed
 * error answer or the decoded reply.
 */
#include "hosts/linux/single_instance.h"

#include <utility>

namespace zoralt {
namespace {

// Incomplete falls through to a default-constructed FrameScan, while Invalid reports zero bytes
// consumed.
FrameScan scan_instance_message(std::string_view bytes) {
    const auto parsed = parse_instance_message(bytes);
    switch (parsed.state) {
        case InstanceParse::State::Complete: return {FrameScan::State::Complete, parsed.consumed};
        case InstanceParse::State::Invalid: return {FrameScan::State::Invalid, 0};
        case InstanceParse::State::Incomplete: break;
    }
    return {};
}

bool is_reply_message(std::string_view message) {
    const auto parsed = parse_instance_message(message);
    return parsed.state == InstanceParse::State::Complete && parsed.message.kind == InstanceMessage::Kind::Reply;
}

}  // namespace

InstanceFraming instance_framing() { return {scan_instance_message, is_reply_message}; }

SingleInstance::SingleInstance(std::filesystem::path socket_path, std::string_view handover)
    : m_socket(std::move(socket_path),
               encode_instance_message({InstanceMessage::Kind::SecondStart, std::string(handover)}),
               instance_framing()) {}

void SingleInstance::serve(Handlers handlers) {
    m_socket.serve([handlers = std::move(handlers)](std::string_view request) {
        return answer_instance_request(request, handlers);
    });
}

std::optional<Answer> forward_command_to_launcher(std::string_view command, std::string_view args_text) {
    const auto forwarded = forward_to_instance(
        instance_framing(),
        encode_instance_message({InstanceMessage::Kind::Command, command_body(command, args_text)}));
    // Only nobody_listens gives nothing, so only then may the caller run the command itself; a
    // launcher that never answered gets the fixed error answer instead.
    switch (forwarded.state) {
        case ForwardedRequest::State::nobody_listens: return std::nullopt;
        case ForwardedRequest::State::no_answer: return kLauncherDidNotAnswer;
        case ForwardedRequest::State::answered: break;
    }
    return answer_of_reply(forwarded.reply);
}

}  // namespace zoralt
