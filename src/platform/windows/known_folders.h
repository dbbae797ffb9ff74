// The user's folders on Windows: the shell's known folders.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/user_folders.h"

namespace zoralt {

class KnownFolders : public UserFolders {
public:
    /// RoamingAppData (%APPDATA%) joined with the package identifier.
    std::optional<std::filesystem::path> data_folder() const override;

    /// Desktop, Downloads, Documents, Pictures and Videos as the shell knows them now (a user who
    /// moved Documents to another drive gets that drive).
    std::vector<std::filesystem::path> search_roots() const override;
};

/// The user's Desktop as the shell knows it now; nothing when it has none.
std::optional<std::filesystem::path> known_desktop_folder();

/// LocalAppData (%LOCALAPPDATA%) joined with the package identifier: the web view's own profile,
/// kept apart from the user's data.
std::optional<std::filesystem::path> web_view_profile_folder();

}  // namespace zoralt
