// zoralt-call, run as a separate program the way scripts use it.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "support/files.h"
#include "support/temp_home.h"

extern char** environ;

namespace zoralt {
namespace {

using testing::TempHome;
using testing::write_text_file;

struct Run {
    int status = -1;
    std::string out;
};

Run zoralt_call(std::vector<std::string> args) {
    const char* program = ZORALT_CALL_PATH;
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (spawned != 0) throw std::runtime_error("cannot start zoralt-call");
    Run run;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        run.out.append(buffer, static_cast<size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(ZoraltCall, PrintsAnswersWithTheirExitCodes) {
    TempHome home;
    EXPECT_EQ(zoralt_call({"get_app_version"}).out, "\"1.0.5\"\n");
    EXPECT_EQ(zoralt_call({"get_app_version"}).status, 0);

    const auto unknown = zoralt_call({"get_app_Version"});
    EXPECT_EQ(unknown.out, "\"Command get_app_Version not found\"\n");
    EXPECT_EQ(unknown.status, 1);

    EXPECT_EQ(zoralt_call({}).status, 2);
    EXPECT_EQ(zoralt_call({"a", "{}", "extra"}).status, 2);
}

TEST(ZoraltCall, UsesTheLaunchersDataFolderAndSearchRoots) {
    TempHome home;
    write_text_file(home.data_home() / "app.kelvane.zoralt" / "zor_config.json",
                    R"({"shortcut":"Ctrl+K","theme":"dark","hide_on_blur":false})");
    EXPECT_EQ(zoralt_call({"get_config"}).out,
              "{\"shortcut\":\"Ctrl+K\",\"hide_on_blur\":false,\"theme\":\"dark\",\"autostart\":false}\n");

    write_text_file(home.home() / "Documents" / "Quarterly Report.pdf", std::string(1280, 'x'));
    const auto found = zoralt_call({"search_computer", R"({"query":"report"})"});
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.out, "[{\"id\":\"" + (home.home() / "Documents/Quarterly Report.pdf").string() +
                             "\",\"name\":\"Quarterly Report.pdf\",\"path\":\"" +
                             (home.home() / "Documents/Quarterly Report.pdf").string() +
                             "\",\"category\":\"Document\",\"icon\":\"📄\",\"size_str\":\"1.2 KB\"}]\n");
}

TEST(ZoraltCall, SnippetsAndHistoryPersistAcrossCalls) {
    TempHome home;
    ASSERT_EQ(zoralt_call(
                  {"save_snippet",
                   R"({"snippet":{"id":"","trigger":"!sig","title":"Signature","content":"Best,\nA","created_at":5}})"})
                  .out,
              "null\n");
    const auto snippets = zoralt_call({"get_snippets"}).out;
    EXPECT_NE(snippets.find(R"("trigger":"!sig","title":"Signature","content":"Best,\nA","created_at":5})"),
              std::string::npos);
    EXPECT_NE(snippets.find(R"("trigger":"!email")"), std::string::npos);  // the defaults reach the file too
    EXPECT_EQ(zoralt_call({"clear_clipboard_history"}).out, "null\n");
    EXPECT_EQ(zoralt_call({"get_clipboard_history"}).out, "[]\n");
    const auto copied = zoralt_call({"copy_to_clipboard", R"({"content":"x"})"});
    EXPECT_EQ(copied.status, 1);
}

TEST(ZoraltCall, SaveCommandsSayThatSavingNeedsTheLauncher) {
    TempHome home;
    // A 1 × 1 PNG: the image is fine, only the dialog is missing.
    const std::string args =
        R"({"base64Data":"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg=="})";
    for (const char* command : {"save_clipboard_image", "save_clipboard_image_as_pdf"}) {
        const auto saved = zoralt_call({command, args});
        EXPECT_EQ(saved.status, 1) << command;
        EXPECT_EQ(saved.out, "\"No save dialog is available here: saving a file needs the running launcher\"\n")
            << command;
    }
    EXPECT_EQ(zoralt_call({"get_clipboard_image"}).out, "null\n");
}

// Without a home (no HOME, no XDG_DATA_HOME, and a user the password database does not know)
// there is no folder of the user's own. The working folder once stood in for it: the history was
// written there and another program's temporaries cleared away. Now the call says why and ends.
TEST(ZoraltCall, WithoutAHomeItSaysWhyAndTouchesNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user without a password entry";
    constexpr uid_t kUnknownUser = 54321;
    ASSERT_EQ(::getpwuid(kUnknownUser), nullptr);
    testing::TempDir work;
    std::filesystem::permissions(work.path(), std::filesystem::perms::all);
    const auto before = work.path() / "before";
    std::filesystem::create_directory(before);
    std::filesystem::permissions(before, std::filesystem::perms::all);
    for (const char* name : {".zor_clipboard.json.ab.tmp", ".notes.txt.0123456789abcdef.tmp"})
        write_text_file(before / name, "not ours");
    const auto out = work.path() / "out.txt";
    const auto errors = work.path() / "errors.txt";

    const pid_t child = ::fork();
    if (child == 0) {
        const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int error_fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out_fd < 0 || error_fd < 0 || ::dup2(out_fd, STDOUT_FILENO) < 0 || ::dup2(error_fd, STDERR_FILENO) < 0 ||
            ::chdir(before.c_str()) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(kUnknownUser) != 0 ||
            ::setuid(kUnknownUser) != 0)
            ::_exit(120);
        const char* env[] = {"PATH=/usr/bin:/bin", nullptr};
        ::execle(ZORALT_CALL_PATH, "zoralt-call", "clear_clipboard_history", nullptr, env);
        ::_exit(121);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(read_file(out), "");
    EXPECT_EQ(read_file(errors),
              "zoralt-call: there is no home folder to keep its files in: HOME is not set to an absolute path, and "
              "user 54321 has no home in the password database (set HOME or XDG_DATA_HOME)\n");
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(before)) left.insert(entry.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{".notes.txt.0123456789abcdef.tmp", ".zor_clipboard.json.ab.tmp"}));
}

}  // namespace
}  // namespace zoralt
