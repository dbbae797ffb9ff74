// The process list and its termination, and the power and session commands.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_table.h"
#include "platform/program_starter.h"
#include "platform/system_tools.h"
#include "platform/trash.h"
#include "services/process_rules.h"
#include "support/result.h"

namespace zoralt {

class SystemService {
public:
    /// How a wait between two questions to the system is spent (sleeping, unless a test says).
    using Pause = std::function<void(std::chrono::milliseconds)>;

    /// Takes the first snapshot of the processes before returning. `trash` may be null where
    /// the platform's plans never empty the trash in-process. The facilities must outlive the
    /// service.
    SystemService(ProcessTable& processes, ProgramStarter& programs, Trash* trash, SystemTools tools, Pause pause = {});

    SystemService(const SystemService&) = delete;
    SystemService& operator=(const SystemService&) = delete;

    /// At most 20 processes, most memory first, optionally only those whose names contain the
    /// query (any letter case). Refreshes the snapshot first.
    std::vector<ProcessInfo> get_running_processes(const std::optional<std::string>& query);

    /// Ends the process if the refreshed snapshot lists it; otherwise hands the id to the
    /// system's task-kill tool where the platform has that fallback. A process that is not
    /// listed, or ends by itself before the kill, is no failure: it is gone either way.
    /// Error text: the system's reason why the process could not be signalled.
    Status kill_process(std::uint32_t pid);

    /// Ends every process whose name is `name` (trimmed, any letter case, with or without
    /// ".exe"), then also asks the system's task-kill tool where there is one. Answers how
    /// many processes were signalled. Error text: the system's reason, when there were
    /// processes of the name and not one of them could be signalled.
    Result<std::size_t> kill_processes_by_name(std::string_view name);

    /// Starts the platform's program for the action without waiting for it, empties the trash,
    /// or locks and waits (a few seconds at most) until the lock is confirmed. Holds no lock, so
    /// it may run on any thread. Error text: the system's reason why the program could not
    /// start; what stayed in the trash; that no screen locker answered.
    Status run_power_action(PowerAction action);

private:
    // Runs `use` on a fresh snapshot under the lock. False, without running it, when an earlier
    // holder failed while holding the lock: the snapshot is then never used again.
    template <class Use>
    bool with_fresh_snapshot(Use use);

    Status lock_and_confirm(const CheckedLock& lock);
    bool session_confirms_lock(const CheckedLock& lock);

    ProcessTable& m_processes;
    ProgramStarter& m_programs;
    Trash* m_trash;
    SystemTools m_tools;
    Pause m_pause;

    std::mutex m_lock;
    std::vector<ProcessEntry> m_snapshot;  // guarded by m_lock
    bool m_usable = true;                  // guarded by m_lock
};

}  // namespace zoralt
