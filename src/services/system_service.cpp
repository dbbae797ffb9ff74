#include "services/system_service.h"

#include <algorithm>
#include <thread>

#include "support/unicode.h"

namespace zoralt {
namespace {

using namespace std::chrono_literals;

// A locker that heard the request reports the lock within a moment; about three seconds of
// asking cover a slow one without leaving the user waiting long for the fallback.
constexpr auto kLockPollInterval = 100ms;
constexpr int kLockPolls = 30;
// Each of the lock's programs answers at once when things are well.
constexpr auto kLockProgramLimit = 5000ms;

}  // namespace

SystemService::SystemService(ProcessTable& processes, ProgramStarter& programs, Trash* trash, SystemTools tools,
                             Pause pause)
    : m_processes(processes), m_programs(programs), m_trash(trash), m_tools(tools), m_pause(std::move(pause)) {
    if (!m_pause) m_pause = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
    with_fresh_snapshot([](const std::vector<ProcessEntry>&) {});
}

template <class Use>
bool SystemService::with_fresh_snapshot(Use use) {
    std::lock_guard guard(m_lock);
    if (!m_usable) return false;
    try {
        m_snapshot = m_processes.list_processes();
        use(m_snapshot);
    } catch (...) {
        // Whatever was half done to the snapshot is not trusted again; this caller still learns
        // of the failure.
        m_usable = false;
        throw;
    }
    return true;
}

std::vector<ProcessInfo> SystemService::get_running_processes(const std::optional<std::string>& query) {
    std::vector<ProcessEntry> snapshot;
    if (!with_fresh_snapshot([&](const std::vector<ProcessEntry>& entries) { snapshot = entries; })) return {};
    // Sorting and formatting need no lock: they work on a copy.
    return select_processes(snapshot, query);
}

Status SystemService::kill_process(std::uint32_t pid) {
    std::optional<Result<KillOutcome>> outcome;
    with_fresh_snapshot([&](const std::vector<ProcessEntry>& entries) {
        const bool listed =
            std::any_of(entries.begin(), entries.end(), [pid](const ProcessEntry& entry) { return entry.pid == pid; });
        if (listed) outcome = m_processes.kill(pid);
    });
    if (!outcome) {
        if (m_tools.kill_by_pid) (void)m_programs.start(m_tools.kill_by_pid(pid));
        return ok_status();
    }
    if (!*outcome) return fail(outcome->error());
    return ok_status();
}

Result<std::size_t> SystemService::kill_processes_by_name(std::string_view name) {
    const std::string key = process_name_key(name);
    std::size_t count = 0;
    std::optional<std::string> first_refusal;
    // A blank name would match exactly the processes whose names could not be read: nobody can
    // have chosen those from the list, which never shows them.
    if (!key.empty()) {
        with_fresh_snapshot([&](const std::vector<ProcessEntry>& entries) {
            for (const auto& entry : entries) {
                if (!names_same_process(to_lower(sanitize_utf8(entry.name)), key)) continue;
                const auto killed = m_processes.kill(entry.pid);
                if (!killed) {
                    if (!first_refusal) first_refusal = killed.error();
                } else if (killed.value() == KillOutcome::signalled) {
                    ++count;
                }
            }
        });
    }
    if (m_tools.kill_by_image) (void)m_programs.start(m_tools.kill_by_image(key));
    // When some ended, the count tells so and the reloaded list shows those that are left; only
    // when none could be reached is the reason the answer.
    if (count == 0 && first_refusal) return fail(std::move(*first_refusal));
    return count;
}

Status SystemService::run_power_action(PowerAction action) {
    const PowerPlan plan = m_tools.power_plan != nullptr ? m_tools.power_plan(action) : PowerPlan{};
    if (plan.empty_trash) {
        if (m_trash == nullptr) return fail("There is no trash to empty on this system");
        return m_trash->empty();
    }
    if (plan.checked_lock) return lock_and_confirm(*plan.checked_lock);
    if (plan.programs.empty()) return fail("This action is not available on this system");
    // The first program that starts does the work; the first one's failure is the one to tell.
    std::optional<Status> first_failure;
    for (const auto& call : plan.programs) {
        Status started = m_programs.start(call);
        if (started) return started;
        if (!first_failure) first_failure = std::move(started);
    }
    return *first_failure;
}

Status SystemService::lock_and_confirm(const CheckedLock& lock) {
    if (session_confirms_lock(lock)) return ok_status();
    const auto fallback = m_programs.run(lock.fallback, kLockProgramLimit);
    if (fallback && fallback->exit_code == 0) return ok_status();
    return fail("The screen could not be locked: no screen locker answered");
}

bool SystemService::session_confirms_lock(const CheckedLock& lock) {
    const auto requested = m_programs.run(lock.request, kLockProgramLimit);
    if (!requested || requested->exit_code != 0) return false;
    for (int poll = 0; poll < kLockPolls; ++poll) {
        if (poll > 0) m_pause(kLockPollInterval);
        const auto answer = m_programs.run(lock.locked, kLockProgramLimit);
        if (!answer || answer->exit_code != 0) return false;
        const std::string_view hint = trim_white_space(answer->output);
        if (hint == "yes") return true;
        // Only a plain "not yet" is worth waiting for; anything else will not turn into "yes".
        if (hint != "no") return false;
    }
    return false;
}

}  // namespace zoralt
