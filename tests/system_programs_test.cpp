// Starting the power tools' programs for real (a harmless probe stands in for them) and
// emptying a trash in a temporary home.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/linux/posix_program_starter.h"
#include "platform/linux/xdg_trash.h"
#include "support/eventually.h"
#include "support/files.h"
#include "support/temp_home.h"
#include "support/test_paths.h"
#include "support/unprivileged.h"

namespace zoralt {
namespace {

namespace fs = std::filesystem;
using ::testing::AnyOf;
using ::testing::ElementsAre;
using testing::eventually;
using ::testing::IsEmpty;
using testing::ScopedEnv;
using testing::TempDir;
using testing::TempHome;
using testing::write_text_file;

// The ids of this process's children, zombies included, from their stat lines.
std::vector<pid_t> children_of_this_process() {
    std::vector<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const auto text = read_file(entry.path() / "stat");
        // Entries that vanish while /proc is being walked, and non-process entries, have no
        // readable stat and are skipped.
        if (!text) continue;
        // The command name in parentheses may itself contain spaces or ')', so the fields are read
        // after the last ')': the state first, then the parent id.
        const auto close = text->rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(text->substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        // stoi on the folder name is reached only for entries whose stat could be parsed, which
        // are the numeric process folders.
        if (fields >> state >> parent && parent == ::getpid()) children.push_back(std::stoi(entry.path().filename()));
    }
    return children;
}

// Splits at every NUL and keeps empty pieces, but drops anything after the last NUL, so "a\0\0"
// gives {"a", ""}.
std::vector<std::string> split_at_nul(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    return parts;
}

TEST(PosixProgramStarter, StartsTheProgramFoundInPathWithExactlyItsArgumentsAndReapsIt) {
    TempDir bin;
    const std::string program = "zoralt-probe-" + std::to_string(::getpid());
    fs::copy_file(ZORALT_PROBE_PATH, bin.path() / program);
    // PATH holds only the temporary folder, so the program can be found through that folder alone.
    ScopedEnv path("PATH", bin.path().string());
    // In its args mode the probe writes its remaining arguments here, each one ending with a NUL,
    // which is how the final empty argument can be seen.
    const fs::path written = bin.path() / "arguments";

    PosixProgramStarter starter;
    // No shell sees the arguments: quotes, semicolons and substitutions arrive as written.
    const std::vector<std::string> arguments{"args", written.string(), "two words", "a;b", "$(touch x)", "'q'", ""};
    ASSERT_TRUE(starter.start(ProgramCall{program, arguments}));

    // start() does not wait for the program, so the test polls until the file appears.
    ASSERT_TRUE(eventually([&] { return fs::exists(written); }));
    EXPECT_THAT(split_at_nul(read_file(written).value_or("")),
                ElementsAre("two words", "a;b", "$(touch x)", "'q'", ""));
    EXPECT_FALSE(fs::exists(bin.path() / "x"));
    // Nobody here waits for the program, yet it does not stay behind as a zombie.
    EXPECT_TRUE(eventually([] { return children_of_this_process().empty(); }));
}

TEST(PosixProgramStarter, AProgramThatCannotStartGivesTheSystemsReason) {
    TempDir bin;
    // The script is written without execute permission, so exec refuses it.
    write_text_file(bin.path() / "not-executable", "#!/bin/sh\n");
    ScopedEnv path("PATH", bin.path().string());
    PosixProgramStarter starter;

    const auto missing = starter.start(ProgramCall{"zoralt-no-such-program", {}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
    const auto refused = starter.start(ProgramCall{"not-executable", {}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Permission denied");
    const auto not_run = starter.run(ProgramCall{"zoralt-no-such-program", {}}, std::chrono::seconds(30));
    ASSERT_FALSE(not_run);
    EXPECT_EQ(not_run.error(), "No such file or directory");
    // Failed starts and a failed run leave no child behind, not even a zombie.
    EXPECT_THAT(children_of_this_process(), IsEmpty());
}

// Stand-ins for the system's tools: shell scripts of their names on a PATH of their own.
class StandInTools {
public:
    // Each add rewrites the script under the given name, so one name serves every case in turn;
    // owner_all makes it executable for its owner.
    void add(const std::string& name, const std::string& script) {
        write_text_file(m_bin.path() / name, "#!/bin/sh\n" + script);
        fs::permissions(m_bin.path() / name, fs::perms::owner_all);
    }
    fs::path folder() const { return m_bin.path(); }

private:
    TempDir m_bin;
    // Members are built in declaration order, so m_bin exists before its path goes first on PATH.
    // /usr/bin and /bin stay reachable for the commands the scripts use, such as sleep, head and
    // tr.
    ScopedEnv m_path{"PATH", m_bin.path().string() + ":/usr/bin:/bin"};
};

TEST(PosixProgramStarter, RunAnswersTheExitCodeAndWhatTheProgramPrinted) {
    StandInTools tools;
    // A program killed by a signal reports 128 plus the signal number, the way a shell does. Of
    // the 200000 bytes of output, only the first 64 KiB are kept.
    const struct {
        const char* script;
        std::vector<std::string> arguments;
        int exit_code;
        std::string output;
    } cases[] = {
        {"printf 'yes\\n'\n", {}, 0, "yes\n"},
        {"printf '%s|' \"$@\"\nexit 3\n", {"two words", "a;b", "$(x)"}, 3, "two words|a;b|$(x)|"},
        {"kill -9 $$\n", {}, 128 + SIGKILL, ""},
        // Nothing to read: a tool that asks never waits for the launcher's own input.
        {"if read line; then echo \"read $line\"; else echo nothing; fi\n", {}, 0, "nothing\n"},
        // Only the start is kept, and the rest is drained so that the tool never blocks.
        {"head -c 200000 /dev/zero | tr '\\0' x\n", {}, 0, std::string(64 * 1024, 'x')},
    };
    PosixProgramStarter starter;
    for (const auto& c : cases) {
        tools.add("zoralt-tool", c.script);
        // One starter runs every case in turn, and the script is replaced before each run.
        const auto outcome = starter.run(ProgramCall{"zoralt-tool", c.arguments}, std::chrono::seconds(30));
        ASSERT_TRUE(outcome) << c.script << outcome.error();
        EXPECT_EQ(outcome->exit_code, c.exit_code) << c.script;
        // Sizes are compared first, so a mismatch in the 64 KiB case reports two lengths instead
        // of printing both strings.
        ASSERT_EQ(outcome->output.size(), c.output.size()) << c.script;
        EXPECT_EQ(outcome->output, c.output) << c.script;
    }
    // Every run reaps its program before it answers.
    EXPECT_THAT(children_of_this_process(), IsEmpty());
}

TEST(PosixProgramStarter, RunWaitsForTheProgramNotForAHelperItLeavesRunning) {
    StandInTools tools;
    const fs::path helper = tools.folder() / "helper-pid";
    // The helper keeps the output pipe open for as long as it lives.
    tools.add("zoralt-locker", "sleep 600 &\necho $! > '" + helper.string() + "'\necho locked\n");
    // If run waited for the output pipe to close, it would hit this 60 s limit and fail.
    const auto outcome = PosixProgramStarter().run(ProgramCall{"zoralt-locker", {}}, std::chrono::seconds(60));
    const auto helper_pid = read_file(helper);
    // The helper is killed before any assertion, so a failure cannot leave it running for ten
    // minutes.
    if (helper_pid) ::kill(std::stoi(*helper_pid), SIGKILL);
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->exit_code, 0);
    EXPECT_EQ(outcome->output, "locked\n");
}

TEST(PosixProgramStarter, RunEndsAProgramThatOverstaysItsLimit) {
    StandInTools tools;
    tools.add("zoralt-stuck", "exec sleep 600\n");
    // exec makes sleep replace the shell, so the process that run has to end is sleep itself.
    const auto outcome = PosixProgramStarter().run(ProgramCall{"zoralt-stuck", {}}, std::chrono::milliseconds(100));
    ASSERT_FALSE(outcome);
    // The limit is stated in milliseconds in the message.
    EXPECT_EQ(outcome.error(), "it did not end within 100 ms");
    EXPECT_THAT(children_of_this_process(), IsEmpty());  // ended and reaped before the answer
}

TEST(XdgTrash, EmptiesTheTrashOfTheDataHomeButNothingItLinksTo) {
    TempHome home;
    const fs::path trash = home.data_home() / "Trash";
    const fs::path elsewhere = home.home() / "Documents";
    write_text_file(elsewhere / "keep.txt", "mine");
    write_text_file(trash / "files" / "old.txt", "x");
    write_text_file(trash / "files" / "folder" / "deep" / "a.txt", "x");
    // A link to a folder outside the trash; its target must survive the emptying.
    fs::create_directory_symlink(elsewhere, trash / "files" / "linked-folder");
    write_text_file(trash / "info" / "old.txt.trashinfo", "[Trash Info]\nPath=/x/old.txt\n");
    // directorysizes sits beside files and info and is expected to go as well.
    write_text_file(trash / "directorysizes", "4096 1 folder\n");

    XdgTrash bin;
    // The default XdgTrash works on the trash under the data home that TempHome sets up.
    ASSERT_TRUE(bin.empty());
    EXPECT_TRUE(fs::is_empty(trash / "files"));
    EXPECT_TRUE(fs::is_empty(trash / "info"));
    EXPECT_FALSE(fs::exists(trash / "directorysizes"));
    EXPECT_TRUE(fs::exists(elsewhere / "keep.txt"));

    EXPECT_TRUE(bin.empty());  // an empty trash is no failure
    fs::remove_all(trash);
    EXPECT_TRUE(bin.empty());  // nor is one that was never made
}

TEST(XdgTrash, WhatCannotBeRemovedStaysWithItsRecordAndIsNamed) {
    TempDir dir;
    const fs::path trash = dir.path() / "Trash";
    write_text_file(trash / "files" / "old.txt", "x");
    write_text_file(trash / "info" / "old.txt.trashinfo", "[Trash Info]\n");
    write_text_file(trash / "files" / "open" / "inner" / "a.txt", "x");
    write_text_file(trash / "info" / "open.trashinfo", "[Trash Info]\n");
    write_text_file(trash / "files" / "locked" / "stuck-a.txt", "x");
    write_text_file(trash / "files" / "locked" / "stuck-b.txt", "x");
    write_text_file(trash / "info" / "locked.trashinfo", "[Trash Info]\n");
    write_text_file(trash / "directorysizes", "4096 1 open\n");
    // Root may remove anything: the trash becomes nobody's, and nobody empties it. Nobody may not
    // remove entries from a folder without write permission, whoever owns it.
    if (::geteuid() == 0) {
        // The parent folder is opened to traversal by others, so that nobody can reach the trash
        // inside it.
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec);
        // lchown changes each link itself rather than its target, and every entry below is handed
        // to nobody as well.
        ASSERT_EQ(::lchown(dir.path().c_str(), testing::ActAsNobody::kNobody, testing::ActAsNobody::kNobody), 0);
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            ASSERT_EQ(::lchown(entry.path().c_str(), testing::ActAsNobody::kNobody, testing::ActAsNobody::kNobody), 0);
    }
    // Without write permission the locked folder can still be listed, but neither of its two files
    // can be removed.
    fs::permissions(trash / "files" / "locked", fs::perms::owner_read | fs::perms::owner_exec);

    // Acting as nobody is limited to the lambda, so the test's own identity is back before the
    // checks.
    const Status emptied = [&] {
        testing::ActAsNobody nobody;
        return empty_trash_folder(trash);
    }();
    ASSERT_FALSE(emptied);
    const auto left = [](const char* name) {
        // Which of the two stuck files is named depends on directory order, hence AnyOf; the other
        // one is counted as "1 other item".
        return "The trash could not be emptied: \"files/locked/" + std::string(name) +
               "\" and 1 other item could not be removed (Permission denied)";
    };
    EXPECT_THAT(emptied.error(), AnyOf(left("stuck-a.txt"), left("stuck-b.txt")));

    // Everything else went; the stuck folder and its record stay, so it can still be restored.
    const auto names = [](const fs::path& folder) {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
        return found;
    };
    // directorysizes is gone; only the two folders remain.
    EXPECT_EQ(names(trash), (std::set<std::string>{"files", "info"}));
    EXPECT_EQ(names(trash / "files"), std::set<std::string>{"locked"});
    EXPECT_EQ(names(trash / "files" / "locked"), (std::set<std::string>{"stuck-a.txt", "stuck-b.txt"}));
    EXPECT_EQ(names(trash / "info"), std::set<std::string>{"locked.trashinfo"});
}

TEST(XdgTrash, AFilesFolderThatIsALinkIsNotEntered) {
    TempDir dir;
    write_text_file(dir.path() / "Documents" / "keep.txt", "mine");
    fs::create_directories(dir.path() / "Trash");
    // Trash/files is itself a link to Documents.
    fs::create_directory_symlink(dir.path() / "Documents", dir.path() / "Trash" / "files");
    // Emptying succeeds without following the link, so the linked content stays.
    EXPECT_TRUE(empty_trash_folder(dir.path() / "Trash"));
    EXPECT_TRUE(fs::exists(dir.path() / "Documents" / "keep.txt"));
}

}  // namespace
}  // namespace zoralt
