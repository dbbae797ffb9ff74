// SystemService and its commands on fake facilities: the snapshot's life, kills and their
// fallbacks, and the programs each power command starts.
#include "services/system_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "commands/handlers.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_system.h"
#include "platform/linux/linux_power_plan.h"
#include "platform/windows/windows_power_plan.h"

namespace zoralt {

// Failures show the answer as the page would receive it.
void PrintTo(const Answer& answer, std::ostream* out) { *out << (answer.ok ? "ok " : "error ") << answer.json; }

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::uint64_t kMiB = 1024 * 1024;

// The service behind a dispatcher, as the page reaches it.
class SystemServiceTest : public ::testing::Test {
protected:
    // The fake table lists four user processes and one system entry, pid 4, marked by the last
    // field. Pids 10 and 11 have names that differ only in case, and pid 13 uses exactly 1 GiB.
    explicit SystemServiceTest(SystemTools tools = linux_system_tools()) : m_tools(tools) {
        table.processes = {
            {10, "notepad.exe", 30 * kMiB, false},
            {11, "Notepad.EXE", 10 * kMiB, false},
            {12, "notepad++.exe", 20 * kMiB, false},
            {13, "chrome.exe", 1'073'741'824, false},
            {4, "System", 0, true},
        };
    }

    // The service is built on first use, so a test can adjust the table, programs or trash
    // beforehand. Building it takes the start-up snapshot, and the pause callback adds each wait
    // to pauses instead of sleeping.
    SystemService& service() {
        if (!m_service) {
            m_service = std::make_unique<SystemService>(table, programs, &trash, m_tools,
                                                        [this](std::chrono::milliseconds pause) { pauses += pause; });
            add_system_commands(m_dispatcher, *m_service);
        }
        return *m_service;
    }

    // Reaches the command through the dispatcher with its JSON argument text, building the service
    // first if needed.
    Answer call(std::string_view command, std::string_view args = "{}") {
        service();
        return m_dispatcher.handle(command, args);
    }

    FakeProcessTable table;
    FakeProgramStarter programs;
    FakeTrash trash;
    std::chrono::milliseconds pauses{0};  // how long the service would have waited, in all

private:
    SystemTools m_tools;
    EventHub m_events;
    FakeOpener m_opener;
    // Declared after m_events and m_opener so that both exist when the dispatcher is built from
    // them.
    Dispatcher m_dispatcher{m_events, m_opener};
    // Declared last, so it is destroyed first, before the dispatcher and the fakes it refers to.
    std::unique_ptr<SystemService> m_service;
};

class WindowsSystemServiceTest : public SystemServiceTest {
protected:
    // The same fixture with the Windows tool set, which adds taskkill fallbacks and other power
    // programs.
    WindowsSystemServiceTest() : SystemServiceTest(windows_system_tools()) {}
};

Answer result(std::string_view json) { return {true, std::string(json)}; }
// An error answer carries its message as a JSON string, so the expected text is encoded the same
// way.
Answer error(std::string_view text) { return {false, to_compact_json(Json(std::string(text)))}; }

TEST_F(SystemServiceTest, SnapshotIsTakenAtStartUpAndRefreshedByEveryProcessCommand) {
    service();
    // Building the service lists the processes once.
    EXPECT_EQ(table.listings, 1);
    table.processes.push_back({20, "started-later", 5 * kMiB, false});
    // The process added after start-up is found, so the list command took a fresh snapshot; the
    // upper-case query still matches.
    EXPECT_EQ(call("get_running_processes", R"({"query":"LATER"})"),
              result(R"([{"pid":20,"name":"started-later","memory_mb":5.0,"memory_str":"5.0 MB"}])"));
    call("kill_process", R"({"pid":20})");
    call("kill_processes_by_name", R"({"name":"nothing"})");
    // Each of the three process commands listed again: 1 + 3 = 4.
    EXPECT_EQ(table.listings, 4);
}

TEST_F(SystemServiceTest, ListAnswersRecordsWithoutTheSystemsOwnEntries) {
    // An absent query and a null query give the same answer.
    EXPECT_EQ(call("get_running_processes"), call("get_running_processes", R"({"query":null})"));
    // The leading spaces in the query are trimmed, matching ignores case, and results come largest
    // first: 30, 20 and 10 MB.
    EXPECT_EQ(call("get_running_processes", R"({"query":"  notepad"})"),
              result(R"([{"pid":10,"name":"notepad.exe","memory_mb":30.0,"memory_str":"30.0 MB"},)"
                     R"({"pid":12,"name":"notepad++.exe","memory_mb":20.0,"memory_str":"20.0 MB"},)"
                     R"({"pid":11,"name":"Notepad.EXE","memory_mb":10.0,"memory_str":"10.0 MB"}])"));
    // The system entry is never listed, even when its name matches.
    EXPECT_EQ(call("get_running_processes", R"({"query":"system"})"), result("[]"));
}

TEST_F(SystemServiceTest, KillProcessEndsOnlyAListedProcess) {
    EXPECT_EQ(call("kill_process", R"({"pid":13})"), result("null"));
    EXPECT_THAT(table.killed, ElementsAre(13u));

    // An id the snapshot does not list may by now name another process: it is left alone.
    for (const char* pid : {"0", "13", "99", "4294967295"}) {
        // Covers zero, the id killed just before, an unknown id and the largest 32-bit value.
        EXPECT_EQ(call("kill_process", std::string(R"({"pid":)") + pid + "}"), result("null")) << pid;
    }
    // 13 is not signalled a second time.
    EXPECT_THAT(table.killed, ElementsAre(13u));
    // With this tool set, no program is started for a kill.
    EXPECT_THAT(programs.attempts, IsEmpty());
}

TEST_F(SystemServiceTest, KillByNameEndsEveryProcessOfTheNameAndCountsThem) {
    // The name is trimmed and compared regardless of case: pids 10 and 11 match while 12 does not,
    // so the answer is 2.
    EXPECT_EQ(call("kill_processes_by_name", R"({"name":" NOTEPAD "})"), result("2"));
    EXPECT_THAT(table.killed, ElementsAre(10u, 11u));
    EXPECT_EQ(call("kill_processes_by_name", R"({"name":"nothing-of-that-name"})"), result("0"));
    EXPECT_THAT(programs.attempts, IsEmpty());  // no task-kill tool here

    // A blank name would match exactly the processes whose names could not be read.
    table.processes.push_back({30, "", kMiB, false});
    // A blank name answers 0 and leaves the nameless pid 30 alive.
    EXPECT_EQ(call("kill_processes_by_name", R"({"name":"  "})"), result("0"));
    EXPECT_THAT(table.killed, ElementsAre(10u, 11u));
}

TEST_F(SystemServiceTest, KillsAnswerTheSystemsReasonAndCountOnlyProcessesSignalled) {
    const auto snapshot = table.processes;
    // Reading the rows: a refusal makes kill_process answer with its error. A kill by name counts
    // the processes signalled and reports an error only when it signalled none while one refused.
    // Processes that end by themselves count neither as a kill nor as an error.
    const struct {
        std::set<std::uint32_t> refused;  // answer "Operation not permitted"
        std::set<std::uint32_t> ending;   // gone by themselves before the signal
        Answer by_pid;                    // kill_process of 10
        Answer by_name;                   // kill_processes_by_name of notepad (10 and 11)
    } cases[] = {
        {{}, {}, result("null"), result("2")},
        {{10}, {}, error("Operation not permitted"), result("1")},
        {{}, {10}, result("null"), result("1")},
        {{10, 11}, {}, error("Operation not permitted"), error("Operation not permitted")},
        {{10}, {11}, error("Operation not permitted"), error("Operation not permitted")},
        {{}, {10, 11}, result("null"), result("0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.refused) + " refused, " + ::testing::PrintToString(c.ending) +
                     " ending");
        // Each command gets a fresh copy of the snapshot and the refusals, because a kill may
        // change the fake table.
        const auto reset = [&] {
            table.processes = snapshot;
            table.refuse_with.clear();
            for (const auto pid : c.refused) table.refuse_with[pid] = "Operation not permitted";
            table.ending = c.ending;
        };
        reset();
        EXPECT_EQ(call("kill_process", R"({"pid":10})"), c.by_pid);
        reset();
        EXPECT_EQ(call("kill_processes_by_name", R"({"name":"notepad"})"), c.by_name);
    }
}

TEST_F(WindowsSystemServiceTest, TaskKillBacksUpTheSnapshot) {
    // A listed process is ended through the snapshot alone, so no program is started.
    EXPECT_EQ(call("kill_process", R"({"pid":13})"), result("null"));
    EXPECT_THAT(programs.attempts, IsEmpty());                         // listed: the snapshot's kill is enough
    // The second kill of 13, now unlisted, and every kill by name also run taskkill.
    EXPECT_EQ(call("kill_process", R"({"pid":13})"), result("null"));  // ended meanwhile
    EXPECT_EQ(call("kill_processes_by_name", R"({"name":"notepad"})"), result("2"));
    EXPECT_EQ(call("kill_processes_by_name", R"({"name":"Foo.EXE"})"), result("0"));
    // The image name is lower-cased and given one .exe: "notepad" becomes notepad.exe and
    // "Foo.EXE" becomes foo.exe.
    EXPECT_THAT(programs.attempts, ElementsAre(ProgramCall{"taskkill", {"/F", "/PID", "13"}},
                                               ProgramCall{"taskkill", {"/F", "/IM", "notepad.exe"}},
                                               ProgramCall{"taskkill", {"/F", "/IM", "foo.exe"}}));

    // A tool that cannot start changes no answer.
    programs.refuse_with["taskkill"] = "No such file or directory";
    EXPECT_EQ(call("kill_process", R"({"pid":77})"), result("null"));
    EXPECT_EQ(call("kill_processes_by_name", R"({"name":"x"})"), result("0"));

    // A listed process that refuses is reported, and the tool still follows a kill by name.
    programs.attempts.clear();
    table.refuse_with[12] = "Access is denied.";
    // A refused kill of a listed pid answers the refusal and starts no taskkill.
    EXPECT_EQ(call("kill_process", R"({"pid":12})"), error("Access is denied."));
    EXPECT_EQ(call("kill_processes_by_name", R"({"name":"notepad++"})"), error("Access is denied."));
    // The kill by name still runs taskkill after the refusal, so it is the only attempt recorded
    // since the clear.
    EXPECT_THAT(programs.attempts, ElementsAre(ProgramCall{"taskkill", {"/F", "/IM", "notepad++.exe"}}));
}

TEST_F(WindowsSystemServiceTest, AFailureInsideTheLockRetiresTheSnapshot) {
    service();
    // The fake's listing throws inside the service's locked section.
    table.throw_on_list = true;
    EXPECT_FALSE(call("get_running_processes").ok);  // the failing call itself is answered
    table.throw_on_list = false;
    const int listings = table.listings;

    // After that failure the service keeps no snapshot: the list is empty, nothing in the table is
    // signalled, and kills rely on taskkill alone.
    EXPECT_EQ(call("get_running_processes"), result("[]"));
    EXPECT_EQ(call("kill_process", R"({"pid":10})"), result("null"));
    EXPECT_EQ(call("kill_processes_by_name", R"({"name":"notepad"})"), result("0"));
    // No listing was attempted after the failure.
    EXPECT_EQ(table.listings, listings);
    EXPECT_THAT(table.killed, IsEmpty());
    EXPECT_THAT(programs.attempts, ElementsAre(ProgramCall{"taskkill", {"/F", "/PID", "10"}},
                                               ProgramCall{"taskkill", {"/F", "/IM", "notepad.exe"}}));
}

struct PowerCase {
    const char* command;
    std::vector<ProgramCall> started;
};

TEST_F(SystemServiceTest, PowerCommandsStartTheLinuxTools) {
    const PowerCase cases[] = {
        {"sleep_system", {{"systemctl", {"suspend"}}}},
        {"restart_system", {{"systemctl", {"reboot"}}}},
        {"shutdown_system", {{"systemctl", {"poweroff"}}}},
    };
    for (const auto& c : cases) {
        // Clearing before each command lets each case be compared on its own.
        programs.started.clear();
        EXPECT_EQ(call(c.command), result("null")) << c.command;
        EXPECT_EQ(programs.started, c.started) << c.command;
    }
    EXPECT_EQ(call("empty_recycle_bin"), result("null"));
    EXPECT_EQ(trash.emptied, 1);
    // The one start left is the shutdown from the loop's last case, so emptying the trash added
    // none.
    EXPECT_EQ(programs.started.size(), 1u);  // the trash is emptied here, by no program
}

TEST_F(SystemServiceTest, PowerCommandsAnswerTheSystemsReasonWhenNothingStarts) {
    programs.refuse_with["systemctl"] = "No such file or directory";
    // The start failure's system text becomes the error answer.
    EXPECT_EQ(call("shutdown_system"), error("No such file or directory"));
}

const ProgramCall kLockSession{"loginctl", {"--no-ask-password", "lock-session"}};
const ProgramCall kLockedHint{"loginctl",
                              {"--no-ask-password", "show-session", "self", "--property=LockedHint", "--value"}};
const ProgramCall kScreensaverLock{"xdg-screensaver", {"lock"}};

// What the lock's programs report: lock-session's exit code, the LockedHint answers in turn
// (the last one repeated for good), and xdg-screensaver's exit code.
struct LockSystem {
    int lock_session = 0;
    std::vector<std::string> hints;
    int screensaver = 0;

    // Stands in for the starter's run by matching whole calls. Any other call fails, and so does a
    // LockedHint query when no answers were given.
    Result<ProgramOutcome> operator()(const ProgramCall& call) {
        if (call == kLockSession) return ProgramOutcome{lock_session, ""};
        if (call == kScreensaverLock) return ProgramOutcome{screensaver, ""};
        if (call == kLockedHint && !hints.empty()) {
            const std::string hint = hints.front();
            if (hints.size() > 1) hints.erase(hints.begin());
            return ProgramOutcome{0, hint};
        }
        return fail("not a call of the lock");
    }
};

TEST_F(SystemServiceTest, LockIsConfirmedByTheSessionElseLeftToXdgScreensaver) {
    const std::string no_locker = "The screen could not be locked: no screen locker answered";
    // When lock-session succeeds and LockedHint turns to "yes", the lock counts as confirmed and
    // xdg-screensaver is not run. Otherwise xdg-screensaver runs, and its exit code 0 answers null
    // while 1 answers an error. An empty hint counts as unconfirmed.
    const struct {
        const char* what;
        LockSystem system;
        Answer answer;
        bool screensaver_ran;
    } cases[] = {
        {"a locker that answers at once", {0, {"yes\n"}, 1}, result("null"), false},
        {"a locker that takes a moment", {0, {"no\n", "no\n", "yes\n"}, 1}, result("null"), false},
        {"no locker listening", {0, {"no\n"}, 0}, result("null"), true},
        {"no locker anywhere", {0, {"no\n"}, 1}, error(no_locker), true},
        {"no session to lock", {1, {"yes\n"}, 0}, result("null"), true},
        {"a session that cannot say", {0, {""}, 0}, result("null"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        programs.ran.clear();
        pauses = {};
        // The case's LockSystem becomes the run outcome, and the service's queries consume its
        // hint list.
        programs.outcome = c.system;
        EXPECT_EQ(call("lock_screen"), c.answer);
        ASSERT_FALSE(programs.ran.empty());
        EXPECT_EQ(programs.ran.front(), kLockSession);
        EXPECT_EQ(programs.ran.back() == kScreensaverLock, c.screensaver_ran);
        EXPECT_THAT(programs.started, IsEmpty());  // every one of them is waited for
    }
    // Only "not yet" is waited on, and not for long.
    programs.outcome = LockSystem{0, {"no\n"}, 0};
    pauses = {};
    EXPECT_EQ(call("lock_screen"), result("null"));
    // With a lasting "no", the service's pauses add up to between 1 and 5 seconds before it moves
    // on to xdg-screensaver.
    EXPECT_GE(pauses, std::chrono::seconds(1));
    EXPECT_LE(pauses, std::chrono::seconds(5));
}

TEST_F(SystemServiceTest, LockWithoutItsProgramsSaysNoLockerAnswered) {
    programs.refuse_with["loginctl"] = "No such file or directory";
    EXPECT_EQ(call("lock_screen"), result("null"));
    // With loginctl refused, no hint is asked and no pause is taken; only xdg-screensaver ran.
    EXPECT_EQ(programs.ran, std::vector<ProgramCall>{kScreensaverLock});
    programs.refuse_with["xdg-screensaver"] = "No such file or directory";
    EXPECT_EQ(call("lock_screen"), error("The screen could not be locked: no screen locker answered"));
    // Neither call waited at all.
    EXPECT_EQ(pauses, std::chrono::milliseconds(0));
}

// On Windows each power command starts one program, and the trash is emptied in process without
// any program.
TEST_F(WindowsSystemServiceTest, PowerCommandsStartTheWindowsTools) {
    const PowerCase cases[] = {
        {"lock_screen", {{"rundll32.exe", {"user32.dll,LockWorkStation"}}}},
        {"sleep_system", {{"rundll32.exe", {"powrprof.dll,SetSuspendState", "0,1,0"}}}},
        {"restart_system", {{"shutdown", {"/r", "/t", "0"}}}},
        {"shutdown_system", {{"shutdown", {"/s", "/t", "0"}}}},
        {"empty_recycle_bin", {}},  // emptied in process, below
    };
    for (const auto& c : cases) {
        programs.started.clear();
        EXPECT_EQ(call(c.command), result("null")) << c.command;
        EXPECT_EQ(programs.started, c.started) << c.command;
    }
    // The loop's empty_recycle_bin case emptied the fake trash exactly once.
    EXPECT_EQ(trash.emptied, 1);
}

}  // namespace
}  // namespace zoralt
