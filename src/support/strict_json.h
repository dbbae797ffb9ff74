// Reading the files Zoralt owns: JSON that is exactly one value, or nothing at all.
#pragma once

#include <optional>
#include <string_view>

#include "support/json.h"

namespace zoralt {

/// Parses `text` as one JSON value with nothing but JSON white space around it. Refuses a
/// byte-order mark, invalid UTF-8 and any object that holds a key twice (the JSON reader would
/// otherwise keep the last one silently). Never throws.
std::optional<Json> parse_strict_json(std::string_view text);

}  // namespace zoralt
