// How the power and session commands are carried out on a Linux desktop.
#pragma once

#include "platform/system_tools.h"

namespace zoralt {

/// loginctl lock-session confirmed by the session's LockedHint (else xdg-screensaver lock),
/// systemctl suspend / reboot / poweroff, and the XDG trash emptied in-process.
PowerPlan linux_power_plan(PowerAction action);

/// No task-kill fallback: the snapshot lists every process of this system, so a process it does
/// not list has ended, and its id may already belong to another process.
SystemTools linux_system_tools();

}  // namespace zoralt
