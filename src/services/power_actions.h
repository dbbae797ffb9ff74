// The power and session commands, and how each platform carries them out.
#pragma once

#include <optional>
#include <vector>

#include "platform/program_starter.h"

namespace zoralt {

enum class PowerAction { lock_screen, sleep_system, restart_system, shutdown_system, empty_recycle_bin };

/// Locking that is confirmed: asking the session to lock proves nothing when no locker listens,
/// so the session is asked whether it is locked now, and another program does the locking when
/// it does not say so in time.
struct CheckedLock {
    ProgramCall request;   // asks the session to lock; exits with 0 when the request was taken
    ProgramCall locked;    // prints "yes" once the session is locked, "no" until then
    ProgramCall fallback;  // locks the screen itself; exits with 0 when it did

    friend bool operator==(const CheckedLock&, const CheckedLock&) = default;
};

/// One action on one platform: start the first of `programs` that can be started; or, with
/// `empty_trash`, empty the trash in this process; or carry out a `checked_lock`.
struct PowerPlan {
    std::vector<ProgramCall> programs;
    bool empty_trash = false;
    std::optional<CheckedLock> checked_lock{};

    friend bool operator==(const PowerPlan&, const PowerPlan&) = default;
};

/// The system's tools as a platform has them.
struct SystemTools {
    /// How each power action is carried out.
    PowerPlan (*power_plan)(PowerAction) = nullptr;
    /// Whether the system's task-kill tool backs up the snapshot's kills (taskkill on Windows).
    bool task_kill_fallback = false;
};

/// rundll32.exe for locking and sleeping, shutdown for restarting and shutting down, and
/// PowerShell's Clear-RecycleBin for the recycle bin.
PowerPlan windows_power_plan(PowerAction action);

/// loginctl lock-session confirmed by the session's LockedHint (else xdg-screensaver lock),
/// systemctl suspend / reboot / poweroff, and the XDG trash emptied in-process.
PowerPlan linux_power_plan(PowerAction action);

SystemTools windows_system_tools();

/// No task-kill fallback: the snapshot lists every process of this system, so a process it does
/// not list has ended, and its id may already belong to another process.
SystemTools linux_system_tools();

}  // namespace zoralt
