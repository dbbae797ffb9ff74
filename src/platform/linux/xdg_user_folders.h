// The user's folders on a freedesktop system: XDG base directories and XDG user directories.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/user_folders.h"
#include "support/result.h"

namespace zoralt {

class XdgUserFolders : public UserFolders {
public:
    /// $XDG_DATA_HOME (or ~/.local/share) joined with the package identifier.
    std::optional<std::filesystem::path> data_folder() const override;

    /// From $XDG_CONFIG_HOME/user-dirs.dirs, with ~/Desktop, ~/Downloads, ... as defaults.
    std::vector<std::filesystem::path> search_roots() const override;
};

/// The home folder: $HOME, else the password database; nothing when neither knows.
std::optional<std::filesystem::path> home_folder();

/// The data folder as XdgUserFolders::data_folder() finds it, or why there is none, in one line
/// for the user. The programs end at start-up on the latter: no other folder is the user's own.
Result<std::filesystem::path> resolve_data_folder();

/// $XDG_CONFIG_HOME when absolute, else ~/.config; nothing without a home folder.
std::optional<std::filesystem::path> config_home();

/// The XDG user folders named by `wanted` (variable, default below the home folder), from
/// $XDG_CONFIG_HOME/user-dirs.dirs. An entry is nothing without a home folder, or when the folder
/// is set to the home folder itself, which the XDG convention uses for "disabled".
std::vector<std::optional<std::filesystem::path>> xdg_user_folders(
    std::span<const std::pair<const char*, const char*>> wanted);

/// Reads the assignments of a user-dirs.dirs file (XDG_DESKTOP_DIR="$HOME/Desktop" ...). Only the
/// two forms the format allows are taken: "$HOME/..." and an absolute path; anything else is
/// skipped. Keys are the variable names.
std::map<std::string, std::filesystem::path> parse_user_dirs(std::string_view text, const std::filesystem::path& home);

}  // namespace zoralt
