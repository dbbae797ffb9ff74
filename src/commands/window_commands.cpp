/*
 * Registers the three panel commands, which call `spotlight` and answer null. None asks for
 * Dispatcher::Thread::Any, and `spotlight` must outlive the handlers.
 */
#include "commands/handlers.h"

namespace zoralt {

void add_window_commands(Dispatcher& dispatcher, Spotlight& spotlight) {
    dispatcher.add("toggle_spotlight", [&spotlight](const CommandArgs&) -> Result<Json> {
        spotlight.toggle();
        return Json(nullptr);
    });
    dispatcher.add("show_spotlight", [&spotlight](const CommandArgs&) -> Result<Json> {
        spotlight.show();
        return Json(nullptr);
    });
    dispatcher.add("hide_spotlight", [&spotlight](const CommandArgs&) -> Result<Json> {
        spotlight.hide();
        return Json(nullptr);
    });
}

}  // namespace zoralt
