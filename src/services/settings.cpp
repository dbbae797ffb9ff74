/*
 * Reads and writes the configuration file in the data folder. Each failed step of load (no folder,
 * unreadable file, parse failure) falls back to the defaults. update_config registers the shortcut
 * first, so a bad shortcut changes nothing else.
 */
#include "services/settings.h"

#include "model/package_info.h"
#include "platform/file_system.h"
#include "support/files.h"

namespace zoralt {

std::optional<std::filesystem::path> Settings::file_path() const {
    const auto folder = m_folders.data_folder();
    if (!folder) return std::nullopt;
    return *folder / kConfigFileName;
}

AppConfig Settings::load() const {
    const auto path = file_path();
    if (!path) return AppConfig{};
    const auto text = read_file(*path);
    if (!text) return AppConfig{};
    // A text that does not parse yields the defaults rather than an error.
    return parse_config_file(*text).value_or(AppConfig{});
}

AppConfig Settings::get_config() const {
    AppConfig config = load();
    // When the entry's state is unknown, the file's value is kept.
    if (const auto enabled = m_autostart.is_enabled()) config.autostart = *enabled;
    return config;
}

void Settings::apply_autostart(const AppConfig& config) {
    (void)(config.autostart ? m_autostart.enable() : m_autostart.disable());
}

Status Settings::update_config(const AppConfig& config) {
    auto registered = m_shortcut.register_text(config.shortcut);
    if (!registered) return registered;
    // Applied before the path is resolved, so autostart changes even when the file cannot be
    // written.
    apply_autostart(config);
    const auto path = file_path();
    if (!path) return fail("Unable to resolve configuration directory");
    // A folder that cannot be made shows up as the write's own error.
    (void)create_private_folder(path->parent_path());
    return replace_file(*path, render_config_file(config));
}

}  // namespace zoralt
