// The settings file and the two commands that read and change it. There is no cached copy:
// every reader goes to the file, so a saved change applies at the next read.
#pragma once

#include <filesystem>
#include <optional>

#include "model/app_config.h"
#include "platform/autostart.h"
#include "platform/user_folders.h"
#include "services/shortcut_registrar.h"
#include "support/result.h"

namespace zoralt {

class Settings {
public:
    Settings(const UserFolders& folders, ShortcutRegistrar& shortcut, Autostart& autostart)
        : m_folders(folders), m_shortcut(shortcut), m_autostart(autostart) {}

    /// The file's path; nothing when the data folder cannot be resolved.
    std::optional<std::filesystem::path> file_path() const;

    /// The record in the file, or the defaults when it is missing or broken. Never fails and
    /// never changes the file.
    AppConfig load() const;

    /// load(), with `autostart` replaced by the real state of the autostart entry when known.
    AppConfig get_config() const;

    /// Registers the new shortcut (stops on failure), applies autostart (outcome ignored), then
    /// writes the file through a temporary file and a rename.
    Status update_config(const AppConfig& config);

    /// Applies the record's autostart value at start-up; the outcome is ignored.
    void apply_autostart(const AppConfig& config);

private:
    const UserFolders& m_folders;
    ShortcutRegistrar& m_shortcut;
    Autostart& m_autostart;
};

}  // namespace zoralt
