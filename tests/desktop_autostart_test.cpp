/*
 * Tests DesktopAutostart, which writes, reads and removes the per-user login entry under the
 * config home's autostart folder. Each test gets a fresh TempHome, and the fixture's object is
 * given `anywhere` as its location check so only the entry itself is judged. Tests that pass `{}`
 * instead get the program's own check of who can replace the executable. The cases cover the exact
 * file text, Exec quoting (checked as text and by having a real desktop-entry reader start a
 * recording script), refusals, how switched-off or malformed entries read, and the config location
 * being looked up again on every call. is_enabled answers false for "no entry" or "off", and
 * nullopt only when it cannot find out.
 */
#include "platform/linux/desktop_autostart.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/linux/gio_opener.h"
#include "support/eventually.h"
#include "support/files.h"
#include "support/temp_home.h"

namespace zoralt {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ScopedEnv;
using testing::TempHome;
using testing::write_text_file;

// Most tests are about the entry, not about where the program stands.
Status anywhere(const fs::path&) { return ok_status(); }

class DesktopAutostartTest : public ::testing::Test {
protected:
    // Where the tests expect the entry under TempHome's config home; tests that change
    // XDG_CONFIG_HOME check their own paths instead.
    fs::path entry() const { return m_home.config_home() / "autostart" / "Zoralt.desktop"; }

    // Declared before m_autostart, so the temporary home is set up before the object under test
    // and outlives it.
    TempHome m_home;
    DesktopAutostart m_autostart{"/usr/lib/zoralt/zoralt", anywhere};
};

TEST_F(DesktopAutostartTest, EnableWritesAnEntryThatStartsHidden) {
    // With no entry written yet the answer is a definite false, not nullopt.
    EXPECT_EQ(m_autostart.is_enabled(), std::optional<bool>(false));

    ASSERT_TRUE(m_autostart.enable().ok());
    // The path holds no reserved characters, so Exec carries it unquoted with "--autostart"
    // appended, and the enabled key is written explicitly as true.
    EXPECT_EQ(read_file(entry()), std::optional<std::string>("[Desktop Entry]\n"
                                                             "Type=Application\n"
                                                             "Name=Zoralt\n"
                                                             "Exec=/usr/lib/zoralt/zoralt --autostart\n"
                                                             "Terminal=false\n"
                                                             "X-GNOME-Autostart-enabled=true\n"));
    EXPECT_EQ(m_autostart.is_enabled(), std::optional<bool>(true));
}

// Any reserved character makes the path double-quoted; inside the quotes `"`, `$`, `` ` `` and `\`
// get a backslash, and the file's own string escaping doubles that backslash. So `a"b` is stored
// as `a\\"b` and one backslash becomes four, while `'`, `;` and parentheses only trigger the
// quoting.
TEST_F(DesktopAutostartTest, ExecQuotesAndEscapesReservedCharacters) {
    const struct {
        const char* executable;
        const char* exec_line;
    } cases[] = {
        {"/opt/My Apps/zoralt", R"(Exec="/opt/My Apps/zoralt" --autostart)"},
        {R"(/opt/a"b/zoralt)", R"(Exec="/opt/a\\"b/zoralt" --autostart)"},
        {"/opt/$HOME/`x`/zoralt", R"(Exec="/opt/\\$HOME/\\`x\\`/zoralt" --autostart)"},
        {R"(/opt/back\slash/zoralt)", R"(Exec="/opt/back\\\\slash/zoralt" --autostart)"},
        {"/opt/it's;(here)/zoralt", R"(Exec="/opt/it's;(here)/zoralt" --autostart)"},
    };
    // Every case rewrites the same entry file, so each check sees only the latest case; the
    // surrounding newlines make the match cover the whole Exec line.
    for (const auto& c : cases) {
        ASSERT_TRUE(DesktopAutostart(c.executable, anywhere).enable().ok()) << c.executable;
        EXPECT_THAT(read_file(entry()).value_or(""), HasSubstr(std::string("\n") + c.exec_line + "\n")) << c.executable;
    }
}

// The real check of the quoting: a desktop-entry reader must start exactly this executable, with
// "--autostart" as its only argument, however odd its path.
TEST_F(DesktopAutostartTest, EntryStartsTheExecutableThroughADesktopEntryReader) {
    // Points the session bus at an address that cannot be used, for this test's scope only.
    ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    const auto record = m_home.home() / "record.txt";
    // One directory name carries every character the Exec quoting or a shell would treat
    // specially.
    const auto executable = m_home.home() / R"(odd "dir" $HOME `x` back\slash it's #1 (a|b) <c> & ~;*?)" / "zoralt";
    // The script prints $0 and each argument on its own line to a .tmp file and then renames it,
    // so the poll below never reads a half-written record.
    write_text_file(executable, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + record.string() + ".tmp'\nmv '" +
                                    record.string() + ".tmp' '" + record.string() + "'\n");
    // Sets the permissions to exactly read, write and execute for the owner, which makes the
    // script runnable.
    fs::permissions(executable, fs::perms::owner_all);

    ASSERT_TRUE(DesktopAutostart(executable, anywhere).enable().ok());
    // Opened as a launcher file outside the menu's folders, which runs once marked trusted.
    fs::permissions(entry(), fs::perms::owner_exec, fs::perm_options::add);
    const auto started = GioOpener().open_path(entry().string());
    // On failure, the opener's error and the entry text are printed to show which quoting went
    // wrong.
    ASSERT_TRUE(started.ok()) << started.error() << "\n" << read_file(entry()).value_or("");

    std::optional<std::string> recorded;
    // The assignment inside the lambda keeps the last read, so `recorded` holds the file once it
    // appears.
    testing::eventually([&] { return (recorded = read_file(record)).has_value(); });
    // $0 must be the exact path, followed by a single argument.
    EXPECT_EQ(recorded, std::optional<std::string>(executable.string() + "\n--autostart\n"));
}

// A session looks the program up before it undoes the "%%" escape, so a path with a "%" is never
// started: no entry is written for one, and an entry naming one reads as off.
TEST_F(DesktopAutostartTest, AProgramPathWithAPercentSignIsNeverReportedAsStartingAtLogin) {
    // A "%" in the path is refused before anything is written.
    const auto refused = DesktopAutostart("/opt/100%/zoralt", anywhere).enable();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(),
              "A desktop session cannot start a program whose path holds a \"%\" at login; autostart is left off for "
              "/opt/100%/zoralt");
    EXPECT_FALSE(fs::exists(entry()));

    // A hand-written entry naming a "%" path reads as off, even though it uses the "%%" escape.
    write_text_file(entry(), "[Desktop Entry]\nType=Application\nExec=/opt/100%%/zoralt --autostart\n");
    EXPECT_EQ(m_autostart.is_enabled(), std::optional<bool>(false));
    // An Exec value whose quote never closes also reads as off, rather than as unanswerable.
    write_text_file(entry(), "[Desktop Entry]\nType=Application\nExec=\"/opt/unclosed --autostart\n");
    EXPECT_EQ(m_autostart.is_enabled(), std::optional<bool>(false));
}

// An entry runs whatever stands at its path at every login, so it is written only for a program
// that no other user can replace; from anywhere else an existing entry stays as it was, and the
// launcher says why.
TEST_F(DesktopAutostartTest, AProgramOthersCouldReplaceGetsNoEntry) {
    const auto shared = m_home.home() / "shared";
    write_text_file(shared / "zoralt", "#!/bin/sh\n");
    // The folder is writable by everyone; the sticky bit does not make it acceptable.
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    // A prior entry that the refused enable must leave untouched.
    write_text_file(entry(), "[Desktop Entry]\nType=Application\nExec=/usr/bin/zoralt --autostart\n");

    std::ostringstream notices;
    // The empty check leaves the object's own ownership check in force; the notice stream receives
    // the same text as the error, plus a newline.
    const auto refused = DesktopAutostart(shared / "zoralt", {}, &notices).enable();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(),
              "Zoralt leaves its autostart entry alone: " + shared.string() +
                  " can be written by other users, who can replace " + (shared / "zoralt").string() +
                  ". Start Zoralt from a folder that only you or root can change to start it at login.");
    EXPECT_EQ(notices.str(), refused.error() + "\n");
    EXPECT_EQ(read_file(entry()),
              std::optional<std::string>("[Desktop Entry]\nType=Application\nExec=/usr/bin/zoralt --autostart\n"));

    // A program of the system's own is fine.
    ASSERT_TRUE(DesktopAutostart("/usr/bin/env", {}, &notices).enable().ok());
    // The accepted program replaces the prior entry.
    EXPECT_THAT(read_file(entry()).value_or(""), HasSubstr("\nExec=/usr/bin/env --autostart\n"));
}

// Hidden=true or X-GNOME-Autostart-enabled=false switch the entry off, while Hidden=false or no
// such key leave it on. The same keys under another group such as "[Desktop Action x]" are
// ignored. Text without a "[Desktop Entry]" group reads as false, not nullopt.
TEST_F(DesktopAutostartTest, EntrySwitchedOffByTheDesktopReadsAsDisabled) {
    const struct {
        const char* content;
        bool enabled;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=zoralt --autostart\nHidden=true\n", false},
        {"[Desktop Entry]\nType=Application\nExec=zoralt --autostart\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nType=Application\nExec=zoralt --autostart\nHidden=false\n", true},
        {"[Desktop Entry]\nType=Application\nExec=zoralt --autostart\n", true},
        {"[Desktop Entry]\nExec=zoralt\n[Desktop Action x]\nHidden=true\nX-GNOME-Autostart-enabled=false\n", true},
        {"not a desktop entry\n", false},
    };
    for (const auto& c : cases) {
        write_text_file(entry(), c.content);
        EXPECT_EQ(m_autostart.is_enabled(), std::optional<bool>(c.enabled)) << c.content;
    }

    // Enabling again replaces the switched-off entry.
    write_text_file(entry(), "[Desktop Entry]\nHidden=true\n");
    // enable overwrites an existing entry instead of keeping it.
    ASSERT_TRUE(m_autostart.enable().ok());
    EXPECT_EQ(m_autostart.is_enabled(), std::optional<bool>(true));
}

TEST_F(DesktopAutostartTest, DisableRemovesTheEntryAndReportsAMissingOne) {
    ASSERT_TRUE(m_autostart.enable().ok());
    ASSERT_TRUE(m_autostart.disable().ok());
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_EQ(m_autostart.is_enabled(), std::optional<bool>(false));

    // Disabling with no entry fails, and the error carries the system's missing-file text.
    const auto again = m_autostart.disable();
    ASSERT_FALSE(again.ok());
    EXPECT_THAT(again.error(), HasSubstr("No such file"));
}

// Each block's ScopedEnv restores the variables when it closes, so the blocks do not affect one
// another.
TEST_F(DesktopAutostartTest, FollowsTheEnvironmentAtEachCall) {
    {
        // With XDG_CONFIG_HOME unset, the entry goes to HOME/.config.
        ScopedEnv no_config_home("XDG_CONFIG_HOME", std::nullopt);
        ASSERT_TRUE(m_autostart.enable().ok());
        EXPECT_TRUE(fs::exists(m_home.home() / ".config" / "autostart" / "Zoralt.desktop"));
    }
    {
        const auto elsewhere = m_home.home() / "elsewhere";
        ScopedEnv other_config_home("XDG_CONFIG_HOME", elsewhere.string());
        // The new location holds no entry yet, so the one under .config does not count.
        EXPECT_EQ(m_autostart.is_enabled(), std::optional<bool>(false));
        ASSERT_TRUE(m_autostart.enable().ok());
        EXPECT_TRUE(fs::exists(elsewhere / "autostart" / "Zoralt.desktop"));
    }
    {
        ScopedEnv no_config_home("XDG_CONFIG_HOME", std::nullopt);
        ScopedEnv no_home("HOME", std::nullopt);
        // With neither variable set there is no place for the entry: enable and disable fail, and
        // is_enabled cannot answer.
        EXPECT_FALSE(m_autostart.enable().ok());
        EXPECT_FALSE(m_autostart.disable().ok());
        EXPECT_EQ(m_autostart.is_enabled(), std::nullopt);
    }
}

TEST_F(DesktopAutostartTest, UnreadableEntryCannotBeAnswered) {
    // A directory at the entry's path cannot be read as a file, which gives nullopt instead of
    // false.
    fs::create_directories(entry());
    EXPECT_EQ(m_autostart.is_enabled(), std::nullopt);
}

}  // namespace
}  // namespace zoralt
