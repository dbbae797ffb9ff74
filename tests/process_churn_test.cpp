// The /proc process table while processes come and go under it: children of this test start and
// end as fast as they can while the table is listed over and over. No other process is signalled.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/linux/proc_process_table.h"
#include "support/temp_home.h"
#include "support/test_paths.h"

extern char** environ;

namespace zoralt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Copies of the probe under a name longer than the kernel's 15-byte task name, started in small
// batches; each touches some memory and exits. A child is reaped only outside a listing, so
// while a listing runs, no pid of ours can pass to another process.
class ChurningChildren {
public:
    explicit ChurningChildren(const fs::path& program) : m_program(program.string()) {
        m_thread = std::thread([this] { churn(); });
    }
    ~ChurningChildren() {
        m_stop = true;
        m_thread.join();
    }
    ChurningChildren(const ChurningChildren&) = delete;
    ChurningChildren& operator=(const ChurningChildren&) = delete;

    /// Held while listing: nothing is reaped meanwhile.
    std::mutex& reaping() { return m_reaping; }
    /// The children started and not yet reaped (call with reaping() held).
    std::set<pid_t> unreaped() {
        std::lock_guard guard(m_lock);
        return m_unreaped;
    }
    int started() const { return m_started; }

private:
    void churn() {
        while (!m_stop) {
            std::vector<pid_t> batch;
            for (int i = 0; i < 4; ++i) {
                std::string exit_word = "exit";
                std::string mebibytes = "16";
                char* argv[] = {m_program.data(), exit_word.data(), mebibytes.data(), nullptr};
                pid_t pid = 0;
                if (::posix_spawn(&pid, m_program.c_str(), nullptr, nullptr, argv, environ) != 0) continue;
                {
                    std::lock_guard guard(m_lock);
                    m_unreaped.insert(pid);
                }
                batch.push_back(pid);
                ++m_started;
            }
            for (const pid_t pid : batch) {
                // Wait for the end without reaping, then reap only between listings.
                siginfo_t info{};
                while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
                }
                std::lock_guard reaping(m_reaping);
                while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                }
                std::lock_guard guard(m_lock);
                m_unreaped.erase(pid);
            }
        }
    }

    std::string m_program;
    std::mutex m_reaping;
    std::mutex m_lock;
    std::set<pid_t> m_unreaped;
    std::atomic<int> m_started{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

std::string own_executable_name() { return fs::read_symlink("/proc/self/exe").filename().string(); }

TEST(ProcessTableChurn, ProcessesEndingDuringTheListingNeverBreakIt) {
    testing::TempDir dir;
    const std::string probe_name = "Zoralt-Churn-" + std::to_string(::getpid()) + "-with-a-long-name";
    fs::copy_file(ZORALT_PROBE_PATH, dir.path() / probe_name);
    // Between its start and its exec a child is still a copy of this program.
    const std::set<std::string> our_names{probe_name, own_executable_name()};
    const auto self = static_cast<std::uint32_t>(::getpid());

    ProcProcessTable table;
    ChurningChildren children(dir.path() / probe_name);
    int listings = 0;
    int children_seen = 0;
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < until) {
        std::vector<ProcessEntry> entries;
        std::set<pid_t> ours;
        {
            std::lock_guard reaping(children.reaping());
            entries = table.list_processes();
            // Taken at the end: it holds every child that ran during the listing, except one
            // being started at this moment, which is then merely not checked.
            ours = children.unreaped();
        }
        ++listings;
        std::unordered_set<std::uint32_t> pids;
        bool self_listed = false;
        for (const auto& entry : entries) {
            SCOPED_TRACE("pid " + std::to_string(entry.pid) + " named \"" + entry.name + "\"");
            EXPECT_TRUE(pids.insert(entry.pid).second) << "listed twice";
            EXPECT_FALSE(entry.name.empty());
            EXPECT_EQ(entry.name.find('\0'), std::string::npos);
            if (entry.pid == self) {
                self_listed = true;
                EXPECT_EQ(entry.name, own_executable_name());
            }
            if (ours.contains(static_cast<pid_t>(entry.pid))) {
                ++children_seen;
                EXPECT_TRUE(our_names.contains(entry.name)) << "a child of ours under another name";
            }
        }
        EXPECT_TRUE(self_listed) << "the listing lost this very process";
        if (::testing::Test::HasFailure()) break;
    }
    std::cout << listings << " listings while " << children.started() << " children came and went; " << children_seen
              << " child entries checked\n";
    EXPECT_GT(children_seen, 0) << "no listing caught a child: the churn did not overlap the listings";
}

}  // namespace
}  // namespace zoralt
