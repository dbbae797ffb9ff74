// Starting the power tools' programs for real (a harmless probe stands in for them) and
// emptying a trash in a temporary home.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/linux/posix_program_starter.h"
#include "platform/linux/xdg_trash.h"
#include "support/files.h"
#include "support/temp_home.h"
#include "support/test_paths.h"

namespace zoralt {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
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
        if (!text) continue;
        const auto close = text->rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(text->substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        if (fields >> state >> parent && parent == ::getpid()) children.push_back(std::stoi(entry.path().filename()));
    }
    return children;
}

template <class Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 500; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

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
    ScopedEnv path("PATH", bin.path().string());
    const fs::path written = bin.path() / "arguments";

    PosixProgramStarter starter;
    // No shell sees the arguments: quotes, semicolons and substitutions arrive as written.
    const std::vector<std::string> arguments{"args", written.string(), "two words", "a;b", "$(touch x)", "'q'", ""};
    ASSERT_TRUE(starter.start(ProgramCall{program, arguments}));

    ASSERT_TRUE(eventually([&] { return fs::exists(written); }));
    EXPECT_THAT(split_at_nul(read_file(written).value_or("")),
                ElementsAre("two words", "a;b", "$(touch x)", "'q'", ""));
    EXPECT_FALSE(fs::exists(bin.path() / "x"));
    // Nobody here waits for the program, yet it does not stay behind as a zombie.
    EXPECT_TRUE(eventually([] { return children_of_this_process().empty(); }));
}

TEST(PosixProgramStarter, AProgramThatCannotStartGivesTheSystemsReason) {
    TempDir bin;
    write_text_file(bin.path() / "not-executable", "#!/bin/sh\n");
    ScopedEnv path("PATH", bin.path().string());
    PosixProgramStarter starter;

    const auto missing = starter.start(ProgramCall{"zoralt-no-such-program", {}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory");
    const auto refused = starter.start(ProgramCall{"not-executable", {}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "Permission denied");
    EXPECT_THAT(children_of_this_process(), IsEmpty());
}

TEST(XdgTrash, EmptiesTheTrashOfTheDataHomeButNothingItLinksTo) {
    TempHome home;
    const fs::path trash = home.data_home() / "Trash";
    const fs::path elsewhere = home.home() / "Documents";
    write_text_file(elsewhere / "keep.txt", "mine");
    write_text_file(trash / "files" / "old.txt", "x");
    write_text_file(trash / "files" / "folder" / "deep" / "a.txt", "x");
    fs::create_directory_symlink(elsewhere, trash / "files" / "linked-folder");
    write_text_file(trash / "info" / "old.txt.trashinfo", "[Trash Info]\nPath=/x/old.txt\n");
    write_text_file(trash / "directorysizes", "4096 1 folder\n");

    XdgTrash bin;
    ASSERT_TRUE(bin.empty());
    EXPECT_TRUE(fs::is_empty(trash / "files"));
    EXPECT_TRUE(fs::is_empty(trash / "info"));
    EXPECT_FALSE(fs::exists(trash / "directorysizes"));
    EXPECT_TRUE(fs::exists(elsewhere / "keep.txt"));

    EXPECT_TRUE(bin.empty());  // an empty trash is no failure
    fs::remove_all(trash);
    EXPECT_TRUE(bin.empty());  // nor is one that was never made
}

TEST(XdgTrash, AFilesFolderThatIsALinkIsNotEntered) {
    TempDir dir;
    write_text_file(dir.path() / "Documents" / "keep.txt", "mine");
    fs::create_directories(dir.path() / "Trash");
    fs::create_directory_symlink(dir.path() / "Documents", dir.path() / "Trash" / "files");
    empty_trash_folder(dir.path() / "Trash");
    EXPECT_TRUE(fs::exists(dir.path() / "Documents" / "keep.txt"));
}

}  // namespace
}  // namespace zoralt
