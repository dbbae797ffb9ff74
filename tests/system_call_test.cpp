// The Linux wiring of the catalogue, the process commands and the trash, through zoralt-call as
// scripts use it. The only process ended is a probe this test starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/json.h"
#include "support/temp_home.h"
#include "support/test_paths.h"

extern char** environ;

namespace zoralt {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;
using testing::write_text_file;

// Starts `program` with `args` and answers what it printed; `pid` receives its id when given,
// and then the caller waits for it.
std::string run(const std::string& program, std::vector<std::string> args, pid_t* pid = nullptr) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
    std::string text;
    char buffer[4096];
    // A probe prints one line and stays: read only that.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(n));
        if (pid != nullptr && text.ends_with('\n')) break;
    }
    ::close(out[0]);
    if (pid != nullptr) {
        *pid = child;
    } else {
        ::waitpid(child, nullptr, 0);
    }
    return text;
}

std::string call(const std::string& command, const std::string& args = "{}") {
    return run(ZORALT_CALL_PATH, {command, args});
}

TEST(SystemCall, ListsAndEndsAChildByItsExecutablesName) {
    TempHome home;
    const std::string name = "zoralt-call-probe-" + std::to_string(::getpid());
    fs::copy_file(ZORALT_PROBE_PATH, home.home() / name);
    pid_t probe = 0;
    ASSERT_EQ(run((home.home() / name).string(), {"hold", "12"}, &probe), "ready\n");
    // Ends and reaps the probe should an expectation below stop the test early.
    const std::unique_ptr<pid_t, void (*)(pid_t*)> reaper(&probe, [](pid_t* pid) {
        if (*pid == 0) return;
        ::kill(*pid, SIGKILL);
        ::waitpid(*pid, nullptr, 0);
    });

    const auto listed = Json::parse(call("get_running_processes", R"({"query":")" + name + "\"}"));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["pid"], probe);
    EXPECT_EQ(listed[0]["name"], name);
    EXPECT_GE(listed[0]["memory_mb"].get<double>(), 12.0);

    EXPECT_EQ(call("kill_processes_by_name", R"({"name":")" + name + "\"}"), "1\n");
    int status = 0;
    ASSERT_EQ(::waitpid(probe, &status, 0), probe);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    probe = 0;
}

TEST(SystemCall, FindsDesktopEntriesAndEmptiesTheTrashOfItsHome) {
    TempHome home;
    const fs::path entry = home.data_dirs() / "applications" / "zoralt-calc.desktop";
    write_text_file(entry, "[Desktop Entry]\nType=Application\nName=Zoralt Calculator\nExec=true\n");
    EXPECT_EQ(call("search_computer", R"({"query":"zoralt calc"})"),
              "[{\"id\":\"" + entry.string() + "\",\"name\":\"Zoralt Calculator\",\"path\":\"" + entry.string() +
                  "\",\"category\":\"Application\",\"icon\":\"🚀\",\"size_str\":null}]\n");

    write_text_file(home.data_home() / "Trash" / "files" / "old.txt", "x");
    write_text_file(home.data_home() / "Trash" / "info" / "old.txt.trashinfo", "[Trash Info]\n");
    EXPECT_EQ(call("empty_recycle_bin"), "null\n");
    EXPECT_TRUE(fs::is_empty(home.data_home() / "Trash" / "files"));
    EXPECT_TRUE(fs::is_empty(home.data_home() / "Trash" / "info"));
}

}  // namespace
}  // namespace zoralt
