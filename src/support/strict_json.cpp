/*
 * Checks the raw bytes before parsing, then lets a parser callback watch every key; a syntax error
 * or a repeated key yields nothing.
 */
#include "support/strict_json.h"

#include <set>
#include <string>
#include <vector>

#include "support/unicode.h"

namespace zoralt {

std::optional<Json> parse_strict_json(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF" || !is_valid_utf8(text)) return std::nullopt;
    bool duplicate_key = false;
    // One key set per open object, kept as a stack, so the same key in a parent and a child object
    // is allowed.
    std::vector<std::set<std::string>> keys_per_object;
    const Json::parser_callback_t callback = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start: keys_per_object.emplace_back(); break;
            case Json::parse_event_t::object_end: keys_per_object.pop_back(); break;
            case Json::parse_event_t::key:
                if (!keys_per_object.back().insert(parsed.get<std::string>()).second) duplicate_key = true;
                break;
            default: break;
        }
        return true;
    };
    // With exceptions off, a syntax error yields a discarded value instead of throwing.
    Json document = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/false);
    if (document.is_discarded() || duplicate_key) return std::nullopt;
    return document;
}

}  // namespace zoralt
