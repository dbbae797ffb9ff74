#include "platform/windows/windows_power_plan.h"

#include "platform/windows/windows_process_rules.h"

namespace zoralt {

PowerPlan windows_power_plan(PowerAction action) {
    switch (action) {
        case PowerAction::lock_screen: return {{{"rundll32.exe", {"user32.dll,LockWorkStation"}}}};
        case PowerAction::sleep_system: return {{{"rundll32.exe", {"powrprof.dll,SetSuspendState", "0,1,0"}}}};
        case PowerAction::restart_system: return {{{"shutdown", {"/r", "/t", "0"}}}};
        case PowerAction::shutdown_system: return {{{"shutdown", {"/s", "/t", "0"}}}};
        // In this process, through the shell, so that what could not be removed is said rather
        // than silenced as PowerShell's Clear-RecycleBin -ErrorAction SilentlyContinue would.
        case PowerAction::empty_recycle_bin: return {{}, /*empty_trash=*/true};
    }
    return {};
}

SystemTools windows_system_tools() { return {windows_power_plan, taskkill_by_pid, taskkill_by_image}; }

}  // namespace zoralt
