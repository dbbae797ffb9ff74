// The texts that cross between the page and the native side: the page's requests, the native
// replies and the scripts that deliver events. Pure, so that their safety can be tested alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/dispatcher.h"
#include "support/json.h"
#include "support/result.h"

namespace zoralt {

/// The name of the page's message handler: window.webkit.messageHandlers.zoralt.
inline constexpr const char* kBridgeHandlerName = "zoralt";

/// The global function of the page shim that receives events.
inline constexpr std::string_view kEventReceiver = "__zoraltEvent";

struct BridgeRequest {
    std::string command;
    std::string args_text;            // JSON text of the arguments, handed to the dispatcher unparsed
    std::optional<std::uint64_t> id;  // the page's number for the request, when it is one
};

/// Reads the page's message {id, cmd, args} (args: the arguments as a JSON string). An absent or
/// null `args` means no arguments. Error text for a message that names no command.
Result<BridgeRequest> parse_bridge_request(std::string_view message_json);

/// The reply to one request, as JSON: {"ok": bool, "value": the answer's JSON}.
std::string bridge_reply_json(const Answer& answer);

/// Compact JSON that is also safe as a JavaScript expression inside script source: the line and
/// paragraph separators, which older script engines end lines at, are escaped.
std::string script_safe_json(const Json& value);

/// The reply to request `id` as a web message, for a web view whose page receives messages
/// rather than a reply per request: {"id": id, "ok": bool, "value": the answer's JSON}.
std::string bridge_reply_message(std::uint64_t id, const Answer& answer);

/// One event for the page's subscription `handler` as a web message:
/// {"handler": handler, "event": {"event": name, "id": event_id, "payload": payload}}.
std::string event_delivery_message(std::uint64_t handler, std::string_view event, std::uint64_t event_id,
                                   const Json& payload);

/// The script that hands one event to the page's subscription `handler`. Every value in it is
/// JSON-encoded, so no event name or payload can end the call and run script of its own.
std::string event_delivery_script(std::uint64_t handler, std::string_view event, std::uint64_t event_id,
                                  const Json& payload);

/// What the page may load, sent with every file of it: only its own files (its module script, its
/// style sheet and its bundled fonts), images from data: addresses as well, which is how the
/// clipboard image's preview arrives, and the rows' theme images from zoralt://icon/ (the Linux
/// host's; elsewhere nothing answers there and the page does not ask). Nothing else: no inline or evaluated script, no
/// request to any server, no frame, plugin, form or <base>. Styles the page sets from script go through the CSSOM,
/// which this allows; inline style attributes in markup it would not. A header rather than a meta tag: it holds before
/// the first byte of the document is read, and nothing in the page can leave it out.
inline constexpr const char* kPageContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; font-src 'self'; img-src 'self' data: zoralt://icon; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

/// The MIME type the page files are served with, by extension. Module scripts must be
/// text/javascript or the web view refuses to run them.
std::string_view page_mime_type(std::string_view path);

}  // namespace zoralt
