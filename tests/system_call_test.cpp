// The Linux wiring of the catalogue, the process commands and the trash, through zoralt-call as
// scripts use it. The only process ended is a probe this test starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/child_process.h"
#include "support/json.h"
#include "support/temp_home.h"
#include "support/test_paths.h"

namespace zoralt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempHome;
using testing::write_text_file;

// Runs the zoralt-call executable with a command name and its JSON argument text, and returns only
// the standard output; the exit status and error output are not looked at.
std::string call(const std::string& command, const std::string& args = "{}") {
    return testing::run_program({ZORALT_CALL_PATH, command, args}).out;
}

TEST(SystemCall, ListsAndEndsAChildByItsExecutablesName) {
    TempHome home;
    // The process id makes the name unique, so the query and the kill by name can match only this
    // test's probe.
    const std::string name = "zoralt-call-probe-" + std::to_string(::getpid());
    fs::copy_file(ZORALT_PROBE_PATH, home.home() / name);
    // Ended and reaped by its destructor should an expectation below stop the test early.
    testing::ChildProcess probe({(home.home() / name).string(), "hold", "12"}, {.capture_output = true});
    // Waiting for "ready" ensures the probe runs under its copied name before it is listed; the
    // memory check below expects it to hold at least the 12 given here.
    ASSERT_EQ(probe.read_line(), "ready");

    const auto listed = Json::parse(call("get_running_processes", R"({"query":")" + name + "\"}"));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["pid"], probe.pid());
    EXPECT_EQ(listed[0]["name"], name);
    EXPECT_GE(listed[0]["memory_mb"].get<double>(), 12.0);

    // The tool prints the number of processes ended, here one, and the probe must then die of
    // SIGKILL.
    EXPECT_EQ(call("kill_processes_by_name", R"({"name":")" + name + "\"}"), "1\n");
    ASSERT_TRUE(probe.wait_exit(20s).has_value());
    EXPECT_EQ(probe.end_signal(), SIGKILL);
}

TEST(SystemCall, FindsDesktopEntriesAndEmptiesTheTrashOfItsHome) {
    TempHome home;
    const fs::path entry = home.data_dirs() / "applications" / "zoralt-calc.desktop";
    write_text_file(entry, "[Desktop Entry]\nType=Application\nName=Zoralt Calculator\nExec=true\n");
    // The query matches the entry's Name regardless of case, and both id and path are the .desktop
    // file's path.
    EXPECT_EQ(call("search_computer", R"({"query":"zoralt calc"})"),
              "[{\"id\":\"" + entry.string() + "\",\"name\":\"Zoralt Calculator\",\"path\":\"" + entry.string() +
                  "\",\"category\":\"Application\",\"icon\":\"🚀\",\"size_str\":null}]\n");

    write_text_file(home.data_home() / "Trash" / "files" / "old.txt", "x");
    write_text_file(home.data_home() / "Trash" / "info" / "old.txt.trashinfo", "[Trash Info]\n");
    // Emptying prints null and leaves the files and info folders in place but empty.
    EXPECT_EQ(call("empty_recycle_bin"), "null\n");
    EXPECT_TRUE(fs::is_empty(home.data_home() / "Trash" / "files"));
    EXPECT_TRUE(fs::is_empty(home.data_home() / "Trash" / "info"));
}

}  // namespace
}  // namespace zoralt
