#include "platform/linux/desktop_autostart.h"

#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.h"
#include "platform/linux/program_location.h"
#include "support/files.h"

namespace zoralt {
namespace {

constexpr std::string_view kEntryName = "Zoralt.desktop";

std::optional<std::filesystem::path> entry_path() {
    // Relative values are invalid for XDG_CONFIG_HOME and must be ignored.
    const char* config_home = std::getenv("XDG_CONFIG_HOME");
    if (config_home && config_home[0] == '/') return std::filesystem::path(config_home) / "autostart" / kEntryName;
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::filesystem::path(home) / ".config" / "autostart" / kEntryName;
    return std::nullopt;
}

constexpr const char* kPercentInPath =
    "A desktop session cannot start a program whose path holds a \"%\" at login; autostart is left off for ";

constexpr const char* kUnresolvedFolder =
    "Unable to resolve the autostart folder: neither XDG_CONFIG_HOME nor HOME is set";

// The desktop-entry Exec rules: an argument with a reserved character is double-quoted, with
// '"', '`', '$' and '\' escaped inside the quotes.
std::string quoted_exec_argument(std::string_view argument) {
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    if (argument.find_first_of(kReserved) == std::string_view::npos) return std::string(argument);
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// A literal '%' would start a field code, and the value as a whole is read with the key-file
// string escapes, so backslashes and control characters are escaped once more.
std::string exec_value(const std::filesystem::path& executable) {
    std::string value;
    for (char c : quoted_exec_argument(executable.string())) {
        switch (c) {
            case '%': value += "%%"; break;
            case '\\': value += "\\\\"; break;
            case '\n': value += "\\n"; break;
            case '\t': value += "\\t"; break;
            case '\r': value += "\\r"; break;
            default: value += c;
        }
    }
    return value + " --autostart";
}

std::string entry_text(const std::filesystem::path& executable) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Zoralt\n"
           "Exec=" +
           exec_value(executable) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// Whether a session can start the entry's program: its Exec line splits into words and the
// program, looked up before any field code or "%%" is undone, has no "%" in its path.
bool startable(GKeyFile* entry) {
    g_autofree char* exec =
        g_key_file_get_string(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr);
    if (exec == nullptr) return false;
    g_auto(GStrv) words = nullptr;
    if (!g_shell_parse_argv(exec, nullptr, &words, nullptr) || words[0] == nullptr) return false;
    return std::string_view(words[0]).find('%') == std::string_view::npos;
}

// Reads a boolean the way desktop sessions do; an unparsable value counts as absent.
std::optional<bool> entry_flag(GKeyFile* entry, const char* key) {
    g_autoptr(GError) error = nullptr;
    const gboolean value = g_key_file_get_boolean(entry, G_KEY_FILE_DESKTOP_GROUP, key, &error);
    if (error) return std::nullopt;
    return value != FALSE;
}

}  // namespace

DesktopAutostart::DesktopAutostart(std::filesystem::path executable, LocationCheck location_check,
                                   std::ostream* notices)
    : m_executable(std::move(executable)),
      m_location_check(location_check ? std::move(location_check) : LocationCheck(&check_program_location)),
      m_notices(notices ? notices : &std::cerr) {}

Status DesktopAutostart::enable() {
    if (m_executable.string().find('%') != std::string::npos) return fail(kPercentInPath + m_executable.string());
    if (auto location = m_location_check(m_executable); !location) {
        const std::string refusal =
            "Zoralt leaves its autostart entry alone: " + location.error() +
            ". Start Zoralt from a folder that only you or root can change to start it at login.";
        *m_notices << refusal << std::endl;
        return fail(refusal);
    }
    const auto path = entry_path();
    if (!path) return fail(kUnresolvedFolder);
    auto folder = create_private_folder(path->parent_path());
    if (!folder) return folder;
    return replace_file(*path, entry_text(m_executable));
}

Status DesktopAutostart::disable() {
    const auto path = entry_path();
    if (!path) return fail(kUnresolvedFolder);
    if (::unlink(path->c_str()) != 0) return fail(std::strerror(errno));
    return ok_status();
}

std::optional<bool> DesktopAutostart::is_enabled() const {
    const auto path = entry_path();
    if (!path) return std::nullopt;
    std::error_code error;
    const auto status = std::filesystem::status(*path, error);
    if (status.type() == std::filesystem::file_type::not_found) return false;
    if (error || status.type() != std::filesystem::file_type::regular) return std::nullopt;
    const auto text = read_file(*path);
    if (!text) return std::nullopt;

    // A session skips an entry it cannot parse, so such an entry does not start anything.
    g_autoptr(GKeyFile) entry = g_key_file_new();
    if (!g_key_file_load_from_data(entry, text->data(), text->size(), G_KEY_FILE_NONE, nullptr)) return false;
    if (entry_flag(entry, G_KEY_FILE_DESKTOP_KEY_HIDDEN).value_or(false)) return false;
    if (!entry_flag(entry, "X-GNOME-Autostart-enabled").value_or(true)) return false;
    return startable(entry);
}

}  // namespace zoralt
