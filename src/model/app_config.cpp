/*
 * Converts AppConfig to and from JSON and the settings file's text. to_json writes the four
 * fields, and app_config_from_json checks them and reads them back through the two helpers here.
 * parse_config_file and render_config_file wrap both with the strict parser and the pretty
 * printer.
 */
#include "model/app_config.h"

#include "support/strict_json.h"

namespace zoralt {
namespace {

Result<std::string> required_text(const Json& object, const char* key) {
    const auto found = object.find(key);
    // A present key holding null, a number or anything else that is not a string fails with the
    // type it found.
    if (found == object.end()) return fail(std::string("missing field `") + key + "`");
    if (!found->is_string())
        return fail(std::string("field `") + key + "`: invalid type: " + describe_json_type(*found) +
                    ", expected a string");
    return found->get<std::string>();
}

Result<bool> optional_flag(const Json& object, const char* key) {
    const auto found = object.find(key);
    // An absent flag reads true, matching the record's defaults for both booleans.
    if (found == object.end()) return true;
    if (!found->is_boolean())
        return fail(std::string("field `") + key + "`: invalid type: " + describe_json_type(*found) +
                    ", expected a boolean");
    return found->get<bool>();
}

}  // namespace

Json to_json(const AppConfig& config) {
    Json json = Json::object();
    json["shortcut"] = config.shortcut;
    json["hide_on_blur"] = config.hide_on_blur;
    json["theme"] = config.theme;
    json["autostart"] = config.autostart;
    return json;
}

Result<AppConfig> app_config_from_json(const Json& value) {
    if (!value.is_object())
        return fail("invalid type: " + describe_json_type(value) + ", expected an AppConfig object");
    // Fields are checked in record order, so a value missing both shortcut and theme reports
    // shortcut.
    auto shortcut = required_text(value, "shortcut");
    if (!shortcut) return fail(shortcut.error());
    auto hide_on_blur = optional_flag(value, "hide_on_blur");
    if (!hide_on_blur) return fail(hide_on_blur.error());
    auto theme = required_text(value, "theme");
    if (!theme) return fail(theme.error());
    auto autostart = optional_flag(value, "autostart");
    if (!autostart) return fail(autostart.error());
    return AppConfig{shortcut.value(), hide_on_blur.value(), theme.value(), autostart.value()};
}

std::optional<AppConfig> parse_config_file(std::string_view text) {
    const auto document = parse_strict_json(text);
    // Syntax errors and record errors both become nothing here; the reason is dropped.
    if (!document) return std::nullopt;
    auto config = app_config_from_json(*document);
    if (!config) return std::nullopt;
    return config.value();
}

std::string render_config_file(const AppConfig& config) { return to_pretty_json(to_json(config)); }

}  // namespace zoralt
