/*
 * Turns an open or reveal request into a plan: an explorer ProgramStart for app ids and for
 * reveals, and a ShellOpen for any other path that is opened.
 */
#include "platform/windows/windows_opening.h"

#include "model/open_target.h"
#include "platform/opener.h"

namespace zoralt {

OpenPlan windows_open_path_plan(std::string_view path) {
    if (!is_app_id(path)) return ShellOpen{std::string(path)};
    std::string_view app_id = path;
    // "uwp:X" becomes "shell:AppsFolder\X"; an app id without the prefix is used whole.
    if (app_id.starts_with(kStoreAppPrefix)) app_id.remove_prefix(kStoreAppPrefix.size());
    return ProgramStart{"explorer", {"shell:AppsFolder\\" + std::string(app_id)}, kFailedToLaunchApp};
}

OpenPlan windows_show_in_folder_plan(std::string_view path, RevealedKind kind) {
    switch (kind) {
        case RevealedKind::AppId: return windows_open_path_plan(path);
        case RevealedKind::RegularFile:
            // Explorer parses this argument itself; the quotes keep commas and spaces in the path.
            return ProgramStart{"explorer", {"/select,\"" + std::string(path) + "\""}, ""};
        case RevealedKind::Other: break;
    }
    return ProgramStart{"explorer", {std::string(path)}, ""};
}

}  // namespace zoralt
