// What the build says about the package: fixed at build time, read by every part of the program.
#pragma once

#include <string_view>

namespace zoralt {

struct PackageInfo {
    std::string_view product_name;  // also the window title and the autostart entry's name
    std::string_view version;       // answered by get_app_version
    std::string_view identifier;    // names the data folder and the single-instance channel
};

// ZORALT_VERSION comes from the build (the VERSION file at the top of the source tree).
inline constexpr PackageInfo kPackage{"Zoralt", ZORALT_VERSION, "app.kelvane.zoralt"};

/// File names inside the per-user data folder.
inline constexpr std::string_view kConfigFileName = "zor_config.json";
inline constexpr std::string_view kClipboardFileName = "zor_clipboard.json";
inline constexpr std::string_view kSnippetsFileName = "zor_snippets.json";

}  // namespace zoralt
