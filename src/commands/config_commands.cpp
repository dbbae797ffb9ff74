#include "commands/handlers.h"
#include "model/package_info.h"

namespace zoralt {

void add_config_commands(Dispatcher& dispatcher, Settings& settings, const GlobalShortcut& shortcut) {
    dispatcher.add("get_config",
                   [&settings](const CommandArgs&) -> Result<Json> { return to_json(settings.get_config()); });
    dispatcher.add("update_config", [&settings](const CommandArgs& args) -> Result<Json> {
        return null_or_error(settings.update_config(args.app_config("newConfig")));
    });
    dispatcher.add("get_app_version", [](const CommandArgs&) -> Result<Json> { return Json(kPackage.version); });
    // The settings view says how the shortcut is taken, since on some desktops it is not taken at all.
    dispatcher.add("get_shortcut_status", [&shortcut](const CommandArgs&) -> Result<Json> {
        const ShortcutStatus status = shortcut.status();
        return Json{{"way", way_name(status.way)}, {"trigger", status.trigger}, {"problem", status.problem}};
    });
}

}  // namespace zoralt
