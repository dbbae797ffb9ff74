// The /proc process table: parsing on fixtures, and real child processes that this test starts,
// names and ends itself. No other process is ever signalled.
#include "platform/linux/proc_process_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <memory>
#include <utility>

#include "platform/fake/fake_system.h"
#include "platform/linux/linux_power_plan.h"
#include "services/system_service.h"
#include "support/child_process.h"
#include "support/temp_home.h"
#include "support/test_paths.h"
#include "support/unprivileged.h"

namespace zoralt {
namespace {

namespace fs = std::filesystem;
using testing::ChildProcess;
using ::testing::ElementsAre;
using testing::TempDir;
using ::testing::UnorderedElementsAre;
using testing::write_text_file;

// Resident memory in a stat line is counted in pages, so expected byte counts are multiples of
// this.
const std::uint64_t kPageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
constexpr std::uint64_t kMiB = 1024 * 1024;

// A stat line with the given name, state, flags and resident pages (fields 2, 3, 9 and 24).
std::string stat_line(std::uint32_t pid, const std::string& comm, char state, std::uint64_t flags, std::uint64_t rss) {
    // After pid, name and state come four numbers and -1, which put flags at field 9.
    std::string line = std::to_string(pid) + " (" + comm + ") " + state + " 1 1 1 0 -1 " + std::to_string(flags);
    for (int field = 10; field < 24; ++field) line += " 0";
    // Resident pages land at field 24, followed by the largest 64-bit value and further fields so
    // that the line reaches its full length.
    return line + " " + std::to_string(rss) + " 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n";
}

TEST(ProcStat, ParsesTheFieldsAroundAnyName) {
    const auto plain = parse_proc_stat(stat_line(42, "bash", 'S', 0x400000, 1000));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->comm, "bash");
    EXPECT_EQ(plain->state, 'S');
    EXPECT_EQ(plain->flags, 0x400000u);
    EXPECT_EQ(plain->rss_pages, 1000u);

    // A program may call itself anything, parentheses and spaces included.
    const auto odd = parse_proc_stat(stat_line(43, "a) R 1 (b", 'R', 0, 7));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->comm, "a) R 1 (b");
    EXPECT_EQ(odd->state, 'R');
    EXPECT_EQ(odd->rss_pages, 7u);

    // Rejected in turn: an empty line, no ")" after the name, no "(" before it, a line cut before
    // field 24, and a state of two letters ("SS", since substr(6) drops the "0 () S" of the built
    // line).
    for (const std::string& bad :
         std::vector<std::string>{"", "42 (bash", "42 bash) S 1", "42 (bash) S 1 1 1 0 -1 4194560 0 0",
                                  "42 (bash) SS" + stat_line(0, "", 'S', 0, 0).substr(6)}) {
        EXPECT_FALSE(parse_proc_stat(bad)) << bad;
    }
}

// The longer name from the command line is used only when it begins with the 15-byte short name,
// as "gnome-session-b" does with "gnome-session-binary"; a rewritten title, a login shell's
// "-bash" or an empty command line leaves the short name.
TEST(ProcStat, NamesFromTheCommandLineOnlyWhenTheShortNameAgrees) {
    using namespace std::string_literals;
    const struct {
        std::string cmdline;
        const char* comm;
        const char* name;
    } cases[] = {
        {"/usr/libexec/gnome-session-binary\0--session\0"s, "gnome-session-b", "gnome-session-binary"},
        {"/opt/app/chrome --type=renderer --lang=en"s, "chrome", "chrome"},  // a rewritten title
        {"postgres: checkpointer"s, "postgres", "postgres"},
        {"-bash\0"s, "bash", "bash"},  // a login shell's argv[0]
        {"my title\0"s, "worker", "worker"},
        {""s, "kworker/0:1", "kworker/0:1"},
    };
    for (const auto& c : cases) EXPECT_EQ(name_from_command_line(c.cmdline, c.comm), c.name) << c.cmdline;
}

// Each pid directory under a temporary root stands for one process; the table is pointed at this
// root instead of /proc.
TEST(ProcProcessTable, ReadsNamesMemoryAndKernelThreadsFromProc) {
    TempDir proc;
    const auto process = [&](const std::string& pid, const std::string& stat) {
        write_text_file(proc.path() / pid / "stat", stat);
        return proc.path() / pid;
    };
    // The exe link gives the full name whose first 15 bytes match the short name in stat.
    fs::create_symlink("/usr/lib/x/a-program-with-a-long-name",
                       process("100", stat_line(100, "a-program-with-", 'S', 0x400100, 256)) / "exe");
    // A link to a replaced binary carries " (deleted)", and the entry is still named plain
    // "upgraded".
    fs::create_symlink("/usr/bin/upgraded (deleted)", process("101", stat_line(101, "upgraded", 'S', 0, 1)) / "exe");
    // With no exe link the name comes from the command line; the length 35 keeps its embedded NUL
    // bytes.
    write_text_file(process("102", stat_line(102, "someones-daemon", 'S', 0, 2)) / "cmdline",
                    std::string("/usr/sbin/someones-daemon-x\0--flag\0", 35));
    // These flags mark a kernel thread, expected as a system entry with no memory.
    process("2", stat_line(2, "kthreadd", 'S', 0x208040, 0));
    // A zombie, state 'Z', is left out of the listing, as are the unparsable 104 and the
    // non-numeric "self".
    process("103", stat_line(103, "ended", 'Z', 0, 0));
    process("104", "not a stat line");
    write_text_file(proc.path() / "self" / "stat", stat_line(100, "x", 'S', 0, 0));

    ProcProcessTable table(proc.path());
    auto entries = table.list_processes();
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    EXPECT_THAT(entries, ElementsAre(ProcessEntry{2, "kthreadd", 0, true},
                                     ProcessEntry{100, "a-program-with-a-long-name", 256 * kPageSize, false},
                                     ProcessEntry{101, "upgraded", kPageSize, false},
                                     ProcessEntry{102, "someones-daemon-x", 2 * kPageSize, false}));
}

// Every call to record_signal, in order; a global, since it is passed as a plain function pointer.
std::vector<std::pair<pid_t, int>> g_signals;

// Delivers nothing; 1234 has gone, 4321 belongs to someone else.
int record_signal(pid_t pid, int signal) {
    g_signals.emplace_back(pid, signal);
    // Any other pid succeeds, so the test sees each errno path without signalling anything real.
    errno = pid == 1234 ? ESRCH : pid == 4321 ? EPERM : 0;
    return errno == 0 ? 0 : -1;
}

TEST(ProcProcessTable, KillNeverSignalsAnIdThatReachesAGroupOrEveryone) {
    g_signals.clear();
    ProcProcessTable table("/proc", &record_signal);
    // As pid_t, 0 is the caller's process group, 4294967295 is -1 (every process) and 2147483648
    // is negative (a group), so all three are refused before any signal is sent.
    for (const std::uint32_t pid : {0u, 4294967295u, 2147483648u}) {
        const auto refused = table.kill(pid);
        ASSERT_FALSE(refused) << pid;
        EXPECT_EQ(refused.error(), "No such process");
    }
    EXPECT_TRUE(g_signals.empty());

    // 2147483647 is the largest positive pid_t and goes through.
    const auto signalled = table.kill(2147483647u);
    const auto gone = table.kill(1234);
    const auto refused = table.kill(4321);
    EXPECT_THAT(g_signals, ElementsAre(std::pair<pid_t, int>{2147483647, SIGKILL}, std::pair<pid_t, int>{1234, SIGKILL},
                                       std::pair<pid_t, int>{4321, SIGKILL}));
    ASSERT_TRUE(signalled && gone);
    EXPECT_EQ(signalled.value(), KillOutcome::signalled);
    // The ESRCH answer counts as success: the process is already gone.
    EXPECT_EQ(gone.value(), KillOutcome::already_gone);  // what the user wanted, done by itself
    ASSERT_FALSE(refused);
    // EPERM is an error carrying the system's text for it.
    EXPECT_EQ(refused.error(), "Operation not permitted");
}

// Children of this test: copies of the probe under a name no other process has, each holding a
// known amount of memory until it is killed.
class ProbeChildren : public ::testing::Test {
protected:
    // A name longer than 15 bytes, made unique by this test's pid, so the full name must come from
    // beyond the short name.
    ProbeChildren() {
        name = "Zoralt-Probe-" + std::to_string(::getpid()) + "-with-a-long-name";
        program = m_dir.path() / name;
        fs::copy_file(ZORALT_PROBE_PATH, program);
    }

    // Returns only after "ready", so that all the memory is resident before anything lists the
    // child.
    pid_t start_holding(int mebibytes) {
        auto probe = std::make_unique<ChildProcess>(
            std::vector<std::string>{program.string(), "hold", std::to_string(mebibytes)},
            ChildProcess::Options{.capture_output = true});
        if (probe->read_line() != "ready") throw std::runtime_error("the probe did not get ready");
        const pid_t pid = probe->pid();
        // Stored so that a child still running when the fixture ends is ended with it.
        m_children.emplace(pid, std::move(probe));
        return pid;
    }

    // Waits for a child of ours and tells whether SIGKILL ended it.
    bool killed(pid_t pid) { return ended_by(pid) == SIGKILL; }

    // Waits for a child of ours and answers the signal that ended it (0 if none did).
    int ended_by(pid_t pid) {
        // Answers 0 for a pid that is not ours or that has not exited within 60 seconds; an ended
        // child is erased, so it is waited for only once.
        const auto child = m_children.find(pid);
        if (child == m_children.end() || !child->second->wait_exit(std::chrono::seconds(60))) return 0;
        const int signal = child->second->end_signal().value_or(0);
        m_children.erase(child);
        return signal;
    }

    std::string name;
    fs::path program;

private:
    TempDir m_dir;
    std::map<pid_t, std::unique_ptr<ChildProcess>> m_children;  // each ended and reaped when dropped
};

TEST_F(ProbeChildren, ChildAppearsWithItsFullNameAndResidentMemory) {
    const pid_t pid = start_holding(48);
    ProcProcessTable table;
    const auto entries = table.list_processes();
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const ProcessEntry& entry) {
        return entry.pid == static_cast<std::uint32_t>(pid);
    });
    ASSERT_NE(found, entries.end());
    EXPECT_EQ(found->name, name);
    EXPECT_FALSE(found->system);
    // 48 MiB were touched; the upper bound leaves room for the program's own pages.
    EXPECT_GE(found->memory_bytes, 48 * kMiB);
    EXPECT_LT(found->memory_bytes, 64 * kMiB);
}

TEST_F(ProbeChildren, CommandsListFilterAndEndTheChildren) {
    const pid_t small = start_holding(8);
    const pid_t large = start_holding(24);
    const pid_t other = start_holding(16);
    ProcProcessTable table;
    FakeProgramStarter programs;
    SystemService service(table, programs, nullptr, linux_system_tools());

    // Upper case with blanks around it, so the query must be trimmed and matched in any letter
    // case.
    std::string shouted = name;
    std::transform(shouted.begin(), shouted.end(), shouted.begin(), [](unsigned char c) { return std::toupper(c); });
    const auto listed = service.get_running_processes("  " + shouted + "  ");
    ASSERT_EQ(listed.size(), 3u);
    // Sorted by memory: large holds 24 MiB, other 16 and small 8.
    EXPECT_EQ(listed[0].pid, static_cast<std::uint32_t>(large));  // most memory first
    EXPECT_EQ(listed[2].pid, static_cast<std::uint32_t>(small));
    EXPECT_EQ(listed[0].name, name);
    EXPECT_GE(listed[0].memory_mb, 24.0);

    EXPECT_TRUE(service.kill_process(static_cast<std::uint32_t>(other)));
    EXPECT_TRUE(killed(other));

    // other has already ended, so only the two left are matched and counted.
    const auto count = service.kill_processes_by_name(name);
    ASSERT_TRUE(count);
    EXPECT_EQ(count.value(), 2u);
    EXPECT_TRUE(killed(small));
    EXPECT_TRUE(killed(large));
    EXPECT_TRUE(service.get_running_processes(name).empty());
    // The kills are done by signals, without starting any program.
    EXPECT_TRUE(programs.attempts.empty());
}

TEST_F(ProbeChildren, AProcessThatCannotBeSignalledIsReportedAndNotCounted) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to start a probe that an ordinary user may not signal";
    const pid_t probe = start_holding(1);
    // Each starts as the opposite of what is expected, so an assignment that did not happen cannot
    // pass.
    Result<KillOutcome> table_kill = KillOutcome::signalled;
    Status by_pid = ok_status();
    Result<std::size_t> by_name = std::size_t{0};
    {
        // The probe stays root's; acting as nobody, this process may list it but not signal it.
        testing::ActAsNobody nobody;
        ASSERT_TRUE(nobody.switched());
        ProcProcessTable table;
        FakeProgramStarter programs;
        SystemService service(table, programs, nullptr, linux_system_tools());
        table_kill = table.kill(static_cast<std::uint32_t>(probe));
        by_pid = service.kill_process(static_cast<std::uint32_t>(probe));
        by_name = service.kill_processes_by_name(name);
    }
    ASSERT_FALSE(table_kill);
    EXPECT_EQ(table_kill.error(), "Operation not permitted");
    ASSERT_FALSE(by_pid);
    EXPECT_EQ(by_pid.error(), "Operation not permitted");
    // A refused signal must make the whole call fail, not yield a count of 0.
    ASSERT_FALSE(by_name) << "counted " << by_name.value();
    EXPECT_EQ(by_name.error(), "Operation not permitted");

    // Had any of those kills arrived, SIGKILL would be what ended the probe, not this SIGTERM.
    ASSERT_EQ(::kill(probe, SIGTERM), 0);
    EXPECT_EQ(ended_by(probe), SIGTERM);
}

}  // namespace
}  // namespace zoralt
