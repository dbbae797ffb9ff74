// zoralt-call, run as a separate program the way scripts use it.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <set>

#include "support/child_process.h"
#include "support/files.h"
#include "support/temp_home.h"
#include "support/test_paths.h"

namespace zoralt {
namespace {

using testing::TempHome;
using testing::write_text_file;

// The program path goes in front as argv[0], so callers pass only the command and its JSON
// arguments.
testing::ProgramRun zoralt_call(std::vector<std::string> args) {
    args.insert(args.begin(), ZORALT_CALL_PATH);
    return testing::run_program(args);
}

// Every answer is printed as one JSON value and a newline; a string result comes back quoted.
TEST(ZoraltCall, PrintsAnswersWithTheirExitCodes) {
    TempHome home;
    EXPECT_EQ(zoralt_call({"get_app_version"}).out, "\"" ZORALT_VERSION "\"\n");
    EXPECT_EQ(zoralt_call({"get_app_version"}).code, 0);

    // Command names are matched case-sensitively, so this unknown name gives exit code 1 and a
    // quoted message.
    const auto unknown = zoralt_call({"get_app_Version"});
    EXPECT_EQ(unknown.out, "\"Command get_app_Version not found\"\n");
    EXPECT_EQ(unknown.code, 1);

    // A missing command or more than two arguments is a usage error with exit code 2, unlike code
    // 1 for a failed command.
    EXPECT_EQ(zoralt_call({}).code, 2);
    EXPECT_EQ(zoralt_call({"a", "{}", "extra"}).code, 2);
}

TEST(ZoraltCall, UsesTheLaunchersDataFolderAndSearchRoots) {
    TempHome home;
    write_text_file(home.data_home() / "app.kelvane.zoralt" / "zor_config.json",
                    R"({"shortcut":"Ctrl+K","theme":"dark","hide_on_blur":false})");
    // The stored config comes back with its keys in a fixed order, and the missing autostart key
    // is filled in as false.
    EXPECT_EQ(zoralt_call({"get_config"}).out,
              "{\"shortcut\":\"Ctrl+K\",\"hide_on_blur\":false,\"theme\":\"dark\",\"autostart\":false}\n");

    // 1280 bytes is 1280 / 1024 = 1.25 KiB, shown as "1.2 KB"; the file sits under a default
    // search root.
    write_text_file(home.home() / "Documents" / "Quarterly Report.pdf", std::string(1280, 'x'));
    // The lowercase query "report" matches "Report", so the search ignores case.
    const auto found = zoralt_call({"search_computer", R"({"query":"report"})"});
    EXPECT_EQ(found.code, 0);
    // Both id and path hold the full path of the file.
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
    // A snippet saved with an empty id is stored with its other fields as given, and get_snippets
    // returns it in a later run.
    const auto snippets = zoralt_call({"get_snippets"}).out;
    EXPECT_NE(snippets.find(R"("trigger":"!sig","title":"Signature","content":"Best,\nA","created_at":5})"),
              std::string::npos);
    EXPECT_NE(snippets.find(R"("trigger":"!email")"), std::string::npos);  // the defaults reach the file too
    // Clearing answers null, and a later call then reads an empty history.
    EXPECT_EQ(zoralt_call({"clear_clipboard_history"}).out, "null\n");
    EXPECT_EQ(zoralt_call({"get_clipboard_history"}).out, "[]\n");
    const auto copied = zoralt_call({"copy_to_clipboard", R"({"content":"x"})"});
    // Run as a separate program, copy_to_clipboard ends with exit code 1.
    EXPECT_EQ(copied.code, 1);
}

TEST(ZoraltCall, SaveCommandsSayThatSavingNeedsTheLauncher) {
    TempHome home;
    // A 1 × 1 PNG: the image is fine, only the dialog is missing.
    const std::string args =
        R"({"base64Data":"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg=="})";
    // Both save commands fail the same way even though the image data is valid.
    for (const char* command : {"save_clipboard_image", "save_clipboard_image_as_pdf"}) {
        const auto saved = zoralt_call({command, args});
        EXPECT_EQ(saved.code, 1) << command;
        EXPECT_EQ(saved.out, "\"No save dialog is available here: saving a file needs the running launcher\"\n")
            << command;
    }
    // With no image on the clipboard the answer is JSON null.
    EXPECT_EQ(zoralt_call({"get_clipboard_image"}).out, "null\n");
}

// Without a home (no HOME, no XDG_DATA_HOME, and a user the password database does not know)
// there is no folder of the user's own. The working folder once stood in for it: the history was
// written there and another program's temporaries cleared away. Now the call says why and ends.
TEST(ZoraltCall, WithoutAHomeItSaysWhyAndTouchesNothing) {
    // Only root can use setpriv to switch to another uid.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user without a password entry";
    constexpr uid_t kUnknownUser = 54321;
    // The test depends on this uid having no password entry, which would give it a home.
    ASSERT_EQ(::getpwuid(kUnknownUser), nullptr);
    testing::TempDir work;
    // The folder is created by root, so it is opened to all users so that the other user can reach
    // it.
    std::filesystem::permissions(work.path(), std::filesystem::perms::all);
    const auto before = work.path() / "before";
    std::filesystem::create_directory(before);
    std::filesystem::permissions(before, std::filesystem::perms::all);
    // These names look like temporary files, and the folder is writable by the other user, so a
    // clean-up there would remove them.
    for (const char* name : {".zor_clipboard.json.ab.tmp", ".notes.txt.0123456789abcdef.tmp"})
        write_text_file(before / name, "not ours");
    const auto errors = work.path() / "errors.txt";

    // A copy the other user can run, wherever the checkout stands.
    const auto program = work.path() / "zoralt-call";
    // Copying the program into the open folder lets the other user run it even if the build tree
    // is closed to that user.
    std::filesystem::copy_file(ZORALT_CALL_PATH, program);

    const std::string user = std::to_string(kUnknownUser);
    // env -i leaves no HOME and no XDG_DATA_HOME; sh enters the folder first, so it is the working
    // folder, then execs the program with before as $0 and program as $1.
    testing::ChildProcess call(
        {"setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups", "env", "-i", "PATH=/usr/bin:/bin", "sh",
         "-c", "cd \"$0\" && exec \"$1\" clear_clipboard_history", before.string(), program.string()},
        {.capture_output = true, .stderr_file = errors});
    // All of stdout is read before waiting for the exit.
    const std::string printed = call.read_all();
    EXPECT_EQ(call.wait_exit(std::chrono::seconds(20)), std::optional<int>(1));
    EXPECT_EQ(printed, "");
    // The message names the uid and the two settings that would give a home.
    EXPECT_EQ(read_file(errors),
              "zoralt-call: there is no home folder to keep its files in: HOME is not set to an absolute path, and "
              "user 54321 has no home in the password database (set HOME or XDG_DATA_HOME)\n");
    // Both foreign files must still be present, so the program wrote and removed nothing in its
    // working folder.
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(before)) left.insert(entry.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{".notes.txt.0123456789abcdef.tmp", ".zor_clipboard.json.ab.tmp"}));
}

}  // namespace
}  // namespace zoralt
