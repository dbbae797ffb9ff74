#include "commands/handlers.h"
#include "model/package_info.h"

namespace zoralt {

void add_config_commands(Dispatcher& dispatcher, Settings& settings) {
    dispatcher.add("get_config",
                   [&settings](const CommandArgs&) -> Result<Json> { return to_json(settings.get_config()); });
    dispatcher.add("update_config", [&settings](const CommandArgs& args) -> Result<Json> {
        return null_or_error(settings.update_config(args.app_config("newConfig")));
    });
    dispatcher.add("get_app_version", [](const CommandArgs&) -> Result<Json> { return Json(kPackage.version); });
}

}  // namespace zoralt
