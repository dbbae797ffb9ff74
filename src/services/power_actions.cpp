#include "services/power_actions.h"

namespace zoralt {

PowerPlan windows_power_plan(PowerAction action) {
    switch (action) {
        case PowerAction::lock_screen: return {{{"rundll32.exe", {"user32.dll,LockWorkStation"}}}};
        case PowerAction::sleep_system: return {{{"rundll32.exe", {"powrprof.dll,SetSuspendState", "0,1,0"}}}};
        case PowerAction::restart_system: return {{{"shutdown", {"/r", "/t", "0"}}}};
        case PowerAction::shutdown_system: return {{{"shutdown", {"/s", "/t", "0"}}}};
        // Without -NonInteractive, unlike the start-apps query: the command asks nothing anyway.
        case PowerAction::empty_recycle_bin:
            return {
                {{"powershell", {"-NoProfile", "-Command", "Clear-RecycleBin -Force -ErrorAction SilentlyContinue"}}}};
    }
    return {};
}

PowerPlan linux_power_plan(PowerAction action) {
    switch (action) {
        // logind asks whatever locker the session runs, and a locker that heard it sets the
        // session's LockedHint; xdg-screensaver covers sessions without such a locker. "self" is
        // the session that lock-session without an id locks: the caller's.
        case PowerAction::lock_screen:
            return {{},
                    false,
                    CheckedLock{
                        {"loginctl", {"--no-ask-password", "lock-session"}},
                        {"loginctl", {"--no-ask-password", "show-session", "self", "--property=LockedHint", "--value"}},
                        {"xdg-screensaver", {"lock"}},
                    }};
        case PowerAction::sleep_system: return {{{"systemctl", {"suspend"}}}};
        case PowerAction::restart_system: return {{{"systemctl", {"reboot"}}}};
        case PowerAction::shutdown_system: return {{{"systemctl", {"poweroff"}}}};
        case PowerAction::empty_recycle_bin: return {{}, true};
    }
    return {};
}

SystemTools windows_system_tools() { return {windows_power_plan, true}; }

SystemTools linux_system_tools() { return {linux_power_plan, false}; }

}  // namespace zoralt
