/*
 * Names a JSON value's type for error texts, adding the value itself for scalars, with long
 * strings cut short.
 */
#include "support/json.h"

#include "support/unicode.h"

namespace zoralt {

std::string describe_json_type(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::number_integer:
        // Signed and unsigned integers print alike.
        case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
        case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
        case Json::value_t::string: {
            // Long texts are cut: the description names the value, it does not repeat it.
            const auto& text = value.get_ref<const std::string&>();
            constexpr size_t kShown = 40;
            if (text.size() <= kShown) return "string " + to_compact_json(value);
            // Backs off continuation bytes (10xxxxxx) so the cut never splits a code point: if
            // byte 40 is the second byte of a two-byte letter, the cut moves to 39.
            size_t cut = kShown;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
            return "string " + to_compact_json(Json(sanitize_utf8(text.substr(0, cut)) + "…"));
        }
        case Json::value_t::array: return "array";
        case Json::value_t::object: return "object";
        default: return "unknown value";
    }
}

}  // namespace zoralt
