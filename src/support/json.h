// The JSON types and writers shared by the bridge and the stored files.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace zoralt {

/// Objects keep their keys in insertion order: records are written in their declared field order.
using Json = nlohmann::ordered_json;

/// Compact JSON, as the bridge answers. Invalid UTF-8 in strings becomes U+FFFD instead of failing.
inline std::string to_compact_json(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

/// Two-space indented JSON without a final newline, as the stored files are written.
inline std::string to_pretty_json(const Json& value) {
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

/// A short English name of the JSON type of `value` ("a string", "an object", ...), for error texts.
std::string describe_json_type(const Json& value);

}  // namespace zoralt
