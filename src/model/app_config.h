// The user's settings record and its file form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"
#include "support/result.h"

namespace zoralt {

struct AppConfig {
    std::string shortcut = "Alt+Space";
    bool hide_on_blur = true;
    std::string theme = "system";
    bool autostart = true;

    friend bool operator==(const AppConfig&, const AppConfig&) = default;
};

/// The record as a JSON object, keys in field order.
Json to_json(const AppConfig& config);

/// Reads a record from a JSON value: `shortcut` and `theme` required texts, the two booleans
/// optional (absent reads true), other keys ignored. The error is a reason such as
/// "missing field `theme`".
Result<AppConfig> app_config_from_json(const Json& value);

/// Parses the settings file's text strictly: one JSON object with nothing but white space
/// around it, no byte-order mark, valid UTF-8, no key twice. Nothing when any rule is broken.
std::optional<AppConfig> parse_config_file(std::string_view text);

/// The file form: two-space indentation, keys in field order, no final newline.
std::string render_config_file(const AppConfig& config);

}  // namespace zoralt
