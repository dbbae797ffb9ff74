// How the power and session commands are carried out on Windows: the command lines, as data.
#pragma once

#include "platform/system_tools.h"

namespace zoralt {

/// rundll32.exe for locking and sleeping, shutdown for restarting and shutting down; the
/// recycle bin is emptied in this process (the platform's Trash).
PowerPlan windows_power_plan(PowerAction action);

/// taskkill backs up the snapshot's kills.
SystemTools windows_system_tools();

}  // namespace zoralt
