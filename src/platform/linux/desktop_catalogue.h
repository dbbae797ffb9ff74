// The application catalogue of a freedesktop system: the desktop entries of the XDG data
// folders and of the Desktop, as GIO reads them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "model/search_result.h"

namespace zoralt {

struct DesktopCatalogueRoots {
    /// $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS/applications, most important
    /// first, each folder once.
    std::vector<std::filesystem::path> application_folders;
    /// The user's Desktop folder, when it has one of its own.
    std::optional<std::filesystem::path> desktop;
};

/// The roots as the environment and the user-dirs file say now: XDG_DATA_HOME (default
/// ~/.local/share), XDG_DATA_DIRS (default /usr/local/share:/usr/share; relative entries are
/// ignored), and the Desktop of user-dirs.dirs (default ~/Desktop; none when it is set to the
/// home folder itself).
DesktopCatalogueRoots desktop_catalogue_roots();

/// The applications of the desktop entries below the roots, read by GIO: named by their Name in
/// the user's language, found too by their generic name, keywords and program name, with the
/// entry file's path as id and path. Left out are entries that are not applications, hidden
/// (deleted), not for this desktop (NoDisplay, OnlyShowIn, NotShowIn against
/// XDG_CURRENT_DESKTOP), whose TryExec or Exec program is missing, uninstallers and names already
/// listed (any letter case). In the application folders an entry hides every later entry with the
/// same desktop-file id (its path below the folder, "/" read as "-"), as the desktop itself does.
/// Blocks while it reads the files; safe to run on any thread.
std::vector<SearchResult> scan_desktop_catalogue(const DesktopCatalogueRoots& roots);

/// The icon of the desktop entry at `path` (a file whose name ends in ".desktop") as GIO gives it,
/// in g_icon_to_string() form: a theme's icon name, or the absolute path of an image file. Nothing
/// when the entry cannot be read, is not an application or has no icon. Blocks while it reads the
/// file; any thread.
std::optional<std::string> desktop_entry_icon(const std::filesystem::path& path);

}  // namespace zoralt
