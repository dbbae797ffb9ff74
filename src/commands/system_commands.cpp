/*
 * Registers the process and power commands on the dispatcher. Listing processes and locking the
 * screen are marked Thread::Any, so RequestQueue hands them to its worker. The other power actions
 * are marked Main, and the kill commands are registered without a thread choice.
 */
#include "commands/handlers.h"

namespace zoralt {
void add_system_commands(Dispatcher& dispatcher, SystemService& system) {
    // Takes a fresh snapshot of /proc under the service's lock.
    dispatcher.add(
        "get_running_processes",
        [&system](const CommandArgs& args) -> Result<Json> {
            Json processes = Json::array();
            for (const auto& process : system.get_running_processes(args.optional_text("query")))
                processes.push_back(to_json(process));
            return processes;
        },
        Dispatcher::Thread::Any);
    dispatcher.add("kill_process", [&system](const CommandArgs& args) -> Result<Json> {
        return null_or_error(system.kill_process(args.process_id("pid")));
    });
    dispatcher.add("kill_processes_by_name", [&system](const CommandArgs& args) -> Result<Json> {
        auto count = system.kill_processes_by_name(args.text("name"));
        // An error from the service becomes the command's failure; otherwise the answer is the
        // count it returned.
        if (!count) return fail(count.error());
        return Json(count.value());
    });

    // One table drives the five power commands, and the loop below registers each name with its
    // PowerAction.
    const struct {
        const char* command;
        PowerAction action;
    } power_commands[] = {
        {"lock_screen", PowerAction::lock_screen},
        {"sleep_system", PowerAction::sleep_system},
        {"restart_system", PowerAction::restart_system},
        {"shutdown_system", PowerAction::shutdown_system},
        {"empty_recycle_bin", PowerAction::empty_recycle_bin},
    };
    for (const auto& [command, action] : power_commands) {
        // Locking waits for the session to confirm the lock, which must not hold up the window.
        const auto thread = action == PowerAction::lock_screen ? Dispatcher::Thread::Any : Dispatcher::Thread::Main;
        dispatcher.add(
            command,
            [&system, action = action](const CommandArgs&) -> Result<Json> {
                return null_or_error(system.run_power_action(action));
            },
            thread);
    }
}

}  // namespace zoralt
