// The process list with about 500 processes running, and the desktop-entry catalogue scan over
// this machine's entries. The benchmark starts the extra processes itself (sleep children) and
// kills and reaps them when it ends.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/fake/fake_system.h"
#include "platform/linux/desktop_catalogue.h"
#include "platform/linux/linux_power_plan.h"
#include "platform/linux/proc_process_table.h"
#include "services/system_service.h"

// Declared here for posix_spawnp, so each sleep child gets this process's environment.
extern char** environ;

namespace zoralt {
namespace {

constexpr std::size_t kTargetProcesses = 500;

// Counts processes as the /proc entries whose names are all digits: "1234" counts, while "self" or
// "cpuinfo" does not.
std::size_t running_processes() {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) ++count;
    }
    return count;
}

// Sleep children that bring the machine to about kTargetProcesses processes while they live.
class SleepChildren {
public:
    explicit SleepChildren(std::size_t target) {
        const std::size_t running = running_processes();
        char sleep[] = "sleep";
        char seconds[] = "600";
        char* argv[] = {sleep, seconds, nullptr};
        // Spawns target minus the count taken once beforehand, so nothing is started when the
        // machine already has enough; a failed spawn stops the loop and leaves fewer children.
        for (std::size_t i = running; i < target; ++i) {
            pid_t pid = 0;
            if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0) break;
            m_children.push_back(pid);
        }
    }
    ~SleepChildren() {
        // Every child gets SIGKILL before any is waited on, so the waits don't happen one sleep at
        // a time; waitpid then reaps each, leaving no zombies.
        for (const pid_t pid : m_children) ::kill(pid, SIGKILL);
        for (const pid_t pid : m_children) ::waitpid(pid, nullptr, 0);
    }
    // Copying is deleted because a copy would kill and reap the same pids a second time.
    SleepChildren(const SleepChildren&) = delete;
    SleepChildren& operator=(const SleepChildren&) = delete;

private:
    std::vector<pid_t> m_children;
};

void get_running_processes(benchmark::State& state) {
    // Made before the timed loop, so spawning is not measured, and alive until the function
    // returns.
    const SleepChildren children(kTargetProcesses);
    ProcProcessTable table;
    FakeProgramStarter programs;
    SystemService service(table, programs, nullptr, linux_system_tools());
    std::size_t records = 0;
    for (auto _ : state) {
        auto list = service.get_running_processes(std::nullopt);
        records = list.size();
        benchmark::DoNotOptimize(list);
    }
    // Counted after the loop while the children still run; records holds the size from the last
    // iteration only.
    state.counters["processes"] = static_cast<double>(running_processes());
    state.counters["records"] = static_cast<double>(records);
}

void desktop_catalogue_scan(benchmark::State& state) {
    // The roots are found once, outside the loop, so only the scan is timed.
    const auto roots = desktop_catalogue_roots();
    std::size_t records = 0;
    for (auto _ : state) {
        auto catalogue = scan_desktop_catalogue(roots);
        records = catalogue.size();
        benchmark::DoNotOptimize(catalogue);
    }
    state.counters["applications"] = static_cast<double>(records);
}

BENCHMARK(get_running_processes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(desktop_catalogue_scan)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zoralt

BENCHMARK_MAIN();
