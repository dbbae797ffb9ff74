#include "platform/linux/linux_power_plan.h"

namespace zoralt {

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

SystemTools linux_system_tools() { return {linux_power_plan}; }

}  // namespace zoralt
