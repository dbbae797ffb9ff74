// The system tools a platform offers: how the power and session commands are carried out, and
// the task-kill tool that backs up the snapshot's kills where there is one.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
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
    /// The system's task-kill tool (taskkill on Windows), which backs up the snapshot's kills:
    /// the call that ends a process by id, and the one that ends every process of an image name
    /// by the "kill by name" key. Both null where the platform has no such tool.
    ProgramCall (*kill_by_pid)(std::uint32_t pid) = nullptr;
    ProgramCall (*kill_by_image)(std::string_view key) = nullptr;
};

}  // namespace zoralt
