// What the Windows host does to open or reveal an item, as data: the rules live here, portable and
// tested on every build, and the host only carries the plan out.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zoralt {

/// Start a program found through the system's program search, with inherited standard streams,
/// without waiting for it. `error_prefix` goes before the system's reason if it cannot start.
struct ProgramStart {
    std::string program;
    std::vector<std::string> arguments;
    std::string error_prefix;

    friend bool operator==(const ProgramStart&, const ProgramStart&) = default;
};

/// Hand the path to the shell: an existing folder opens in a window of its own, anything else
/// with the default action for its type. Failures are reported after "Failed to open path: ".
struct ShellOpen {
    std::string path;

    friend bool operator==(const ShellOpen&, const ShellOpen&) = default;
};

using OpenPlan = std::variant<ProgramStart, ShellOpen>;

/// How the item to reveal looks, decided in this order: is_app_id on the text first (before
/// touching the file system), then the metadata read following links.
enum class RevealedKind {
    AppId,
    RegularFile,  // metadata readable and neither a folder nor a link
    Other,        // a folder, a link, or metadata that cannot be read (a missing path included)
};

/// open_path: an app id starts Explorer on the Apps folder entry; anything else goes to the shell.
OpenPlan windows_open_path_plan(std::string_view path);

/// show_path_in_folder: an app id is opened like open_path does; a regular file is selected in
/// its folder; anything else is given to Explorer as it is. Explorer failures carry no prefix.
OpenPlan windows_show_in_folder_plan(std::string_view path, RevealedKind kind);

}  // namespace zoralt
