/*
 * Turns the page's bridge messages into requests and builds every text sent back to the page:
 * reply objects, web messages and scripts that deliver events. parse_bridge_request keeps the
 * arguments as raw JSON text, which the dispatcher parses later. The reply builders insert the
 * Answer's json field unchanged, because it already holds compact JSON. Both event formats wrap
 * the same delivery object. page_mime_type chooses the content type for each served page file.
 */
#include "commands/bridge_text.h"

#include <array>
#include <utility>

namespace zoralt {

// Each malformed input gets its own error text: text that does not parse, JSON that is not an
// object, and a missing or non-string "cmd".
Result<BridgeRequest> parse_bridge_request(std::string_view message_json) {
    Json message;
    try {
        message = Json::parse(message_json);
    } catch (const std::exception&) {
        return fail("Malformed bridge request: not JSON");
    }
    if (!message.is_object()) return fail("Malformed bridge request: not an object");
    const auto command = message.find("cmd");
    if (command == message.end() || !command->is_string()) return fail("Malformed bridge request: no command name");
    // args_text starts as "{}", so a message with no args decodes as an empty object of named
    // arguments.
    BridgeRequest request{command->get<std::string>(), "{}", std::nullopt};
    const auto args = message.find("args");
    if (args != message.end() && !args->is_null())
        request.args_text = args->is_string() ? args->get<std::string>() : to_compact_json(*args);
    // Only non-negative integers count as an id. An id of -1 or 1.5 leaves the request without
    // one.
    if (const auto id = message.find("id"); id != message.end() && id->is_number_unsigned())
        request.id = id->get<std::uint64_t>();
    return request;
}

std::string bridge_reply_json(const Answer& answer) {
    // answer.json is spliced in without re-encoding. For example, {ok:true, json:"null"} gives
    // {"ok":true,"value":null}.
    return std::string("{\"ok\":") + (answer.ok ? "true" : "false") + ",\"value\":" + answer.json + "}";
}

namespace {

// One event as the page's subscriptions receive it.
Json event_delivery(std::string_view event, std::uint64_t event_id, const Json& payload) {
    Json delivery = Json::object();
    delivery["event"] = std::string(event);
    delivery["id"] = event_id;
    delivery["payload"] = payload;
    return delivery;
}

}  // namespace

// Same shape with the id first. For example, id 7 with a failure gives
// {"id":7,"ok":false,"value":"…"}.
std::string bridge_reply_message(std::uint64_t id, const Answer& answer) {
    return "{\"id\":" + std::to_string(id) + ",\"ok\":" + (answer.ok ? "true" : "false") + ",\"value\":" + answer.json +
           "}";
}

std::string event_delivery_message(std::uint64_t handler, std::string_view event, std::uint64_t event_id,
                                   const Json& payload) {
    // Built as a Json value, so the serialiser escapes the event name and payload.
    Json message = Json::object();
    message["handler"] = handler;
    message["event"] = event_delivery(event, event_id, payload);
    return to_compact_json(message);
}

std::string script_safe_json(const Json& value) {
    const std::string json = to_compact_json(value);
    std::string safe;
    safe.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8; they only occur inside strings.
        if (json[i] == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
            (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
            safe += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            // Skips the two continuation bytes just replaced, so each separator becomes exactly
            // one six-character escape.
            i += 2;
            continue;
        }
        safe += json[i];
    }
    return safe;
}

std::string event_delivery_script(std::uint64_t handler, std::string_view event, std::uint64_t event_id,
                                  const Json& payload) {
    const std::string receiver(kEventReceiver);
    // The && guard makes the script do nothing if the shim has not defined the receiver yet. For
    // example, handler 3 gives window.__zoraltEvent&&window.__zoraltEvent(3,{…});.
    return "window." + receiver + "&&window." + receiver + "(" + std::to_string(handler) + "," +
           script_safe_json(event_delivery(event, event_id, payload)) + ");";
}

std::string_view page_mime_type(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".txt", "text/plain"},
    }};
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    // A dot counts only after the last slash. "app.js" gives ".js", while "v1.2/readme" has no
    // extension. The match is case-sensitive, so ".PNG" falls through.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        const auto extension = path.substr(dot);
        for (const auto& [known, type] : kTypes)
            if (known == extension) return type;
    }
    // Applies to unknown, absent or differently cased extensions.
    return "application/octet-stream";
}

}  // namespace zoralt
