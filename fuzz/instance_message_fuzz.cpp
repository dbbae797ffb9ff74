// The single-instance socket's framing on any bytes, as a peer could send them: a frame is
// complete, incomplete or invalid, never a crash and never a read past the bytes. What parses
// re-encodes to the same bytes, and the command and reply bodies inside it split and join back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/instance_message.h"
#include "support/fuzz_home.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zoralt::fuzzing::fuzz_home();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zoralt;
    using fuzzing::require;
    // A copy of exactly the input, so that the address sanitizer sees any read past its end.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string_view view(bytes);

    // The server parses whatever has arrived so far: every prefix must be safe, and a frame that
    // is complete in a prefix stays the same frame as more bytes arrive.
    InstanceParse first_complete;
    for (std::size_t length = 0; length <= view.size(); ++length) {
        const auto parse = parse_instance_message(view.substr(0, length));
        if (first_complete.state == InstanceParse::State::Complete) {
            require(parse.state == InstanceParse::State::Complete && parse.message == first_complete.message &&
                        parse.consumed == first_complete.consumed,
                    "more bytes changed a complete frame");
        } else if (parse.state == InstanceParse::State::Complete) {
            first_complete = parse;
        }
        // Prefixes beyond the first few add nothing new once the frame is settled.
        if (length > 64 && parse.state != InstanceParse::State::Incomplete) break;
    }

    const auto parse = parse_instance_message(view);
    if (parse.state == InstanceParse::State::Complete) {
        require(parse.consumed <= view.size(), "a frame longer than the bytes");
        require(encode_instance_message(parse.message) == view.substr(0, parse.consumed),
                "a parsed frame does not encode to its own bytes");
    }

    // The bodies: the whole input as a command body and as a reply body.
    if (const auto command = split_command_body(view)) {
        require(command->first.find('\0') == std::string::npos, "a command name holds the separator");
        require(command_body(command->first, command->second) == view, "a command body does not join back");
    }
    if (const auto reply = parse_reply_body(view))
        require(reply_body(*reply) == view, "a reply body does not join back");
    return 0;
}
