/*
 * Finds the user's folders from environment variables and the password database. home_folder and
 * config_home prefer an absolute environment value and otherwise fall back to the password
 * database or the home folder. parse_user_dirs turns user-dirs.dirs text into a map from variable
 * to path, expanding $HOME. xdg_user_folders looks each wanted variable up in that map, falls back
 * to a default below home, and drops entries equal to home. search_roots keeps only the folders
 * that remain, while data_folder and resolve_data_folder add the package identifier.
 */
#include "platform/linux/xdg_user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <sstream>
#include <string>

#include "model/package_info.h"
#include "support/files.h"

namespace zoralt {
namespace {

std::optional<std::filesystem::path> absolute_env(const char* name) {
    const char* value = std::getenv(name);
    // A relative or empty value counts as unset, so callers never get a path resolved against the
    // working directory.
    if (!value || value[0] != '/') return std::nullopt;
    return std::filesystem::path(value);
}

// Undoes the shell-style escaping the file format uses inside double quotes.
std::string unescape(std::string_view quoted) {
    std::string out;
    for (size_t i = 0; i < quoted.size(); ++i) {
        // A backslash is dropped and the character after it kept literally, so a\"b becomes a"b; a
        // lone trailing backslash stays.
        if (quoted[i] == '\\' && i + 1 < quoted.size()) ++i;
        out.push_back(quoted[i]);
    }
    return out;
}

}  // namespace

std::optional<std::filesystem::path> home_folder() {
    if (auto home = absolute_env("HOME")) return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
        return std::filesystem::path(entry->pw_dir);
    return std::nullopt;
}

std::optional<std::filesystem::path> config_home() {
    if (auto config = absolute_env("XDG_CONFIG_HOME")) return config;
    if (auto home = home_folder()) return *home / ".config";
    return std::nullopt;
}

std::map<std::string, std::filesystem::path> parse_user_dirs(std::string_view text, const std::filesystem::path& home) {
    std::map<std::string, std::filesystem::path> folders;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        const auto equals = line.find('=');
        // The line is taken from its start with no trimming, and everything before the first '='
        // becomes the key.
        if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
        const std::string name = line.substr(0, equals);
        std::string_view value = std::string_view(line).substr(equals + 1);
        if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
        const std::string path = unescape(value.substr(1, value.size() - 2));
        if (path.starts_with("$HOME")) {
            // For "$HOME/Music" the rest is "/Music" and the result is home/Music; "$HOME" or
            // "$HOME/" gives home itself; "$HOMEX" is skipped because its rest does not begin with
            // '/'.
            const auto rest = std::string_view(path).substr(5);
            if (!rest.empty() && rest.front() != '/') continue;
            // A name assigned twice keeps its last value.
            folders[name] = rest.size() <= 1 ? home : home / rest.substr(1);
        } else if (path.starts_with("/")) {
            folders[name] = path;
        }
    }
    return folders;
}

std::optional<std::filesystem::path> XdgUserFolders::data_folder() const {
    if (auto data = absolute_env("XDG_DATA_HOME")) return *data / kPackage.identifier;
    if (auto home = home_folder()) return *home / ".local/share" / kPackage.identifier;
    return std::nullopt;
}

Result<std::filesystem::path> resolve_data_folder() {
    if (auto folder = XdgUserFolders().data_folder()) return *folder;
    return fail("there is no home folder to keep its files in: HOME is not set to an absolute path, and user " +
                std::to_string(::getuid()) + " has no home in the password database (set HOME or XDG_DATA_HOME)");
}

std::vector<std::optional<std::filesystem::path>> xdg_user_folders(
    std::span<const std::pair<const char*, const char*>> wanted) {
    std::vector<std::optional<std::filesystem::path>> folders(wanted.size());
    const auto home = home_folder();
    // Without a home folder every entry stays empty, even one the file would set to an absolute
    // path.
    if (!home) return folders;
    std::map<std::string, std::filesystem::path> configured;
    if (const auto config = config_home())
        if (const auto text = read_file(*config / "user-dirs.dirs")) configured = parse_user_dirs(*text, *home);
    for (size_t i = 0; i < wanted.size(); ++i) {
        const auto [variable, fallback] = wanted[i];
        const auto found = configured.find(variable);
        // The fallback is a name relative to home, for example "Downloads".
        const auto folder = found != configured.end() ? found->second : *home / fallback;
        // A user folder set to the home folder itself means "disabled" in the XDG convention;
        // using the whole home instead would search far more than the user asked for.
        if ((folder / "").lexically_normal() == (*home / "").lexically_normal()) continue;
        folders[i] = folder;
    }
    return folders;
}

std::vector<std::filesystem::path> XdgUserFolders::search_roots() const {
    static constexpr std::array<std::pair<const char*, const char*>, 5> kRoots{{
        {"XDG_DESKTOP_DIR", "Desktop"},
        {"XDG_DOWNLOAD_DIR", "Downloads"},
        {"XDG_DOCUMENTS_DIR", "Documents"},
        {"XDG_PICTURES_DIR", "Pictures"},
        {"XDG_VIDEOS_DIR", "Videos"},
    }};
    std::vector<std::filesystem::path> roots;
    // Roots keep the order of kRoots, and disabled folders are left out.
    for (auto& folder : xdg_user_folders(kRoots))
        if (folder) roots.push_back(std::move(*folder));
    return roots;
}

}  // namespace zoralt
