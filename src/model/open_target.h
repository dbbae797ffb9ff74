// What an item handed to open_path, show_path_in_folder or open_external_url names: a store
// application, a link, or a path. Rules on the text alone, shared by every platform's opener.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zoralt {

/// The prefix that marks a store application's id in the catalogue and in the paths it hands out.
inline constexpr std::string_view kStoreAppPrefix = "uwp:";

/// Whether the text names a store application: it begins with "uwp:" or contains "!" anywhere.
/// Looks at the text alone; a Windows file path containing "!" counts as an app id.
bool is_app_id(std::string_view text);

/// Why a link is never handed to the desktop, or nothing when it may be: only web and mail
/// links (the schemes http, https and mailto, in any letter case) are. Any other scheme would
/// reach whatever handles it, a local file's type handler or a script runner included. The
/// reason is worded to follow kFailedToOpenLink.
std::optional<std::string> link_refusal(std::string_view url);

}  // namespace zoralt
