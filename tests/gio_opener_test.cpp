/*
 * Tests GioOpener end to end against a desktop made of files. RecordingDesktop writes a temporary
 * home whose handlers are one shell script that appends its arguments to a record file. Each test
 * opens paths or links, then compares the recorded lines or the error text. Every case runs in a
 * child started through run_in_fresh_process, which forwards the child's failures. One case also
 * starts a private dbus-daemon and dbus-monitor through StartedProgram and WatchedSessionBus, to
 * see the calls the opener sends on the session bus.
 */
#include "platform/linux/gio_opener.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/eventually.h"
#include "support/files.h"
#include "support/temp_home.h"

namespace zoralt {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ScopedEnv;
using ::testing::StartsWith;
using testing::TempHome;
using testing::write_text_file;

// Failures recorded in the child process only show in the parent if the child prints them
// where the parent looks: its standard error.
void report_failures_to_parent() {
    // Walks the parts of the running test's result and prints each failed one as file:line:
    // message.
    const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i) {
        const auto& part = result->GetTestPartResult(i);
        if (part.failed())
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?", part.line_number(),
                         part.message());
    }
    // std::_Exit skips flushing stdio, so the text must be flushed here or it can be lost.
    std::fflush(nullptr);
}

// GIO reads the application folders and the default-application lists once per process and keeps
// them, so each case runs in a freshly started copy of this program with a home of its own.
void run_in_fresh_process(const std::function<void()>& test_case) {
    // The threadsafe style runs the case in a newly executed copy of the test binary rather than a
    // plain fork, so no GIO state comes over from the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits 1 when any expectation failed. The empty pattern accepts any standard error,
    // so only the exit code decides, and a failing child's printed failures appear in the parent's
    // report.
    EXPECT_EXIT(
        {
            test_case();
            report_failures_to_parent();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A temporary home whose only applications write the arguments they receive, one per line, to
// a record file: the default for text files and folders (given local paths) and the handler of
// web and mail links and of the "zoralt-test:" scheme. No session bus and no display, so nothing
// real can be reached.
class RecordingDesktop {
public:
    // The recorder prints each argument on its own line with printf, so a path containing spaces
    // still arrives as one line. The record file's path sits inside single quotes in the script.
    RecordingDesktop() {
        write_text_file(recorder(), "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record_file().string() + "'\n");
        // owner_all replaces the mode with read, write and execute for the owner alone, which
        // makes the script runnable as a handler.
        fs::permissions(recorder(), fs::perms::owner_all);
        const auto applications = m_home.data_home() / "applications";
        // In the Desktop Entry format, %F passes local file paths and %u passes one URL, so a
        // recorded line is exactly what the opener handed over.
        write_text_file(applications / "zoralt-test-files.desktop",
                        "[Desktop Entry]\nType=Application\nName=Files\nExec=" + recorder().string() +
                            " %F\nMimeType=text/plain;inode/directory;\n");
        write_text_file(applications / "zoralt-test-links.desktop",
                        "[Desktop Entry]\nType=Application\nName=Links\nExec=" + recorder().string() +
                            " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/mailto;"
                            "x-scheme-handler/zoralt-test;x-scheme-handler/javascript;\n");
        // The javascript mapping makes a refusal observable: if the opener passed such a link on,
        // the recorder would write a line, and tests that expect none would fail.
        write_text_file(m_home.config_home() / "mimeapps.list",
                        "[Default Applications]\n"
                        "text/plain=zoralt-test-files.desktop\n"
                        "inode/directory=zoralt-test-files.desktop\n"
                        "x-scheme-handler/https=zoralt-test-links.desktop\n"
                        "x-scheme-handler/mailto=zoralt-test-links.desktop\n"
                        "x-scheme-handler/zoralt-test=zoralt-test-links.desktop\n"
                        // a handler that would run script, as a browser could claim one
                        "x-scheme-handler/javascript=zoralt-test-links.desktop\n");
    }

    const fs::path& home() const { return m_home.home(); }
    fs::path recorder() const { return home() / "bin" / "record-arguments"; }
    fs::path record_file() const { return home() / "recorded.txt"; }

    /// The recorded lines once there are at least `count` (the handlers run detached), or
    /// whatever is there after a generous wait.
    std::vector<std::string> wait_for_lines(size_t count) const {
        std::vector<std::string> lines;
        // Assigning inside the predicate keeps the last read, so even after a timeout the caller
        // gets what was recorded so far for the comparison to show.
        testing::eventually([&] { return (lines = recorded_lines()).size() >= count; });
        return lines;
    }

    std::vector<std::string> recorded_lines() const {
        std::vector<std::string> lines;
        // Before any handler has run, the record file does not exist and reads as no lines.
        std::istringstream text(read_file(record_file()).value_or(""));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }

private:
    // Declared first, the home is set up before the environment overrides and removed after they
    // are restored.
    TempHome m_home;
    // The overrides are members, so they last exactly as long as the desktop.
    ScopedEnv m_bus{"DBUS_SESSION_BUS_ADDRESS", "disabled:"};
    ScopedEnv m_display{"DISPLAY", std::nullopt};
    ScopedEnv m_portal{"GTK_USE_PORTAL", std::nullopt};
};

using Lines = std::vector<std::string>;

// Splits PATH on colons and skips empty entries; an unset PATH finds nothing.
bool is_on_path(const std::string& program) {
    std::istringstream folders(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
    return false;
}

/// A program started by the test, its standard output going to a file; stopped and reaped on exit.
class StartedProgram {
public:
    StartedProgram(std::vector<std::string> arguments, const fs::path& output) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard output goes to a fresh file readable only by the owner; standard error is
        // discarded.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // The program must answer SIGTERM even if the test ignores it.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // POSIX_SPAWN_SETSIGDEF resets SIGTERM to its default in the child. An ignored disposition
        // would otherwise survive exec, and then the destructor's kill followed by waitpid would
        // wait forever.
        sigset_t default_signals;
        sigemptyset(&default_signals);
        sigaddset(&default_signals, SIGTERM);
        posix_spawnattr_setsigdefault(&attributes, &default_signals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        // The pointers refer into the arguments parameter, which stays alive until posix_spawnp
        // returns. posix_spawnp searches PATH for argv[0], and the child gets the current
        // environment, overrides included.
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        // A failed spawn leaves m_pid at -1, so started() is false and the destructor does
        // nothing.
        if (posix_spawnp(&m_pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) m_pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    // Terminates and reaps the child, so neither a running process nor a zombie outlives the test.
    ~StartedProgram() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    // Copies would signal and reap the same process twice.
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool started() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

/// A session bus of the test's own, with no services that could be started, watched by a
/// monitor that writes every message it sees to a file.
class WatchedSessionBus {
public:
    // The configuration listens only on a socket inside folder, lets any name be owned and any
    // message be sent, and allows eavesdropping. It names no service folders, so no service can be
    // activated.
    explicit WatchedSessionBus(const fs::path& folder) : m_socket(folder / "bus"), m_log(folder / "bus-messages.txt") {
        write_text_file(folder / "bus.conf",
                        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                        "<busconfig>\n  <type>session</type>\n  <listen>unix:path=" +
                            m_socket.string() +
                            "</listen>\n"
                            "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                            "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n");
        // --nofork keeps the daemon as the spawned process itself, so StartedProgram's pid is the
        // one to stop.
        m_daemon.emplace(
            std::vector<std::string>{"dbus-daemon", "--nofork", "--config-file=" + (folder / "bus.conf").string()},
            folder / "bus-daemon.txt");
        // The socket file appears once the daemon listens. If it never does, the monitor is not
        // started and ready() stays false.
        if (!m_daemon->started() || !testing::eventually([&] { return fs::exists(m_socket); })) return;
        m_monitor.emplace(std::vector<std::string>{"dbus-monitor", "--address", address()}, m_log);
        // The monitor announces that it lost its own name once it has become a monitor.
        m_ready = m_monitor->started() &&
                  testing::eventually([&] { return messages().find("member=NameLost") != std::string::npos; });
    }

    bool ready() const { return m_ready; }
    std::string address() const { return "unix:path=" + m_socket.string(); }
    // Rereads the whole log on every call; a missing log reads as empty.
    std::string messages() const { return read_file(m_log).value_or(""); }

private:
    fs::path m_socket;
    fs::path m_log;
    // Members are destroyed in reverse order, so the monitor stops before the daemon it watches.
    std::optional<StartedProgram> m_daemon;
    std::optional<StartedProgram> m_monitor;
    bool m_ready = false;
};

// Each open should run the files handler once, in order: first with the text file's path, then
// with the folder's.
TEST(GioOpener, OpensFilesAndFoldersWithTheirDefaultApplication) {
    run_in_fresh_process([] {
        RecordingDesktop desktop;
        const auto notes = desktop.home() / "notes!.txt";  // "!" is an ordinary file-name character here
        write_text_file(notes, "some notes\n");
        const auto folder = desktop.home() / "Projects";
        fs::create_directories(folder / "inner");

        GioOpener opener;
        ASSERT_TRUE(opener.open_path(notes.string()).ok());
        EXPECT_EQ(desktop.wait_for_lines(1), Lines{notes.string()});
        ASSERT_TRUE(opener.open_path(folder.string()).ok());
        EXPECT_EQ(desktop.wait_for_lines(2), (Lines{notes.string(), folder.string()}));
    });
}

// Run from its own folder, a relative name starting with two dashes must reach the handler as an
// absolute path, which no program can take for an option.
TEST(GioOpener, PathBeginningWithDashReachesTheHandlerAsAnAbsoluteFile) {
    run_in_fresh_process([] {
        RecordingDesktop desktop;
        const auto folder = desktop.home() / "work";
        write_text_file(folder / "--help.txt", "not an option\n");
        fs::current_path(folder);

        ASSERT_TRUE(GioOpener().open_path("--help.txt").ok());
        EXPECT_EQ(desktop.wait_for_lines(1), Lines{(folder / "--help.txt").string()});
    });
}

// Each failure starts with its prefix and carries the reason, such as the system's missing-file
// text. The final check shows that none of them reached a handler.
TEST(GioOpener, OpenPathFailuresCarryTheReason) {
    run_in_fresh_process([] {
        RecordingDesktop desktop;
        GioOpener opener;

        const auto missing = opener.open_path((desktop.home() / "missing.txt").string());
        ASSERT_FALSE(missing.ok());
        EXPECT_THAT(missing.error(), StartsWith(kFailedToOpenPath));
        EXPECT_THAT(missing.error(), HasSubstr("No such file or directory"));

        // A path in the uwp: form fails with the launch prefix rather than the open-path one.
        const auto store_app = opener.open_path("uwp:Contoso.Notes_8wekyb3d8bbwe!App");
        ASSERT_FALSE(store_app.ok());
        EXPECT_THAT(store_app.error(), StartsWith(kFailedToLaunchApp));

        const auto empty = opener.open_path("");
        ASSERT_FALSE(empty.ok());
        EXPECT_THAT(empty.error(), StartsWith(kFailedToOpenPath));

        // A NUL would cut the text short and open its first part instead.
        write_text_file(desktop.home() / "notes.txt", "x\n");
        // The file named by the part before the NUL exists, so only refusing the whole text keeps
        // the handler from opening it.
        const auto cut = opener.open_path((desktop.home() / "notes.txt").string() + std::string(1, '\0') + "x");
        ASSERT_FALSE(cut.ok());
        EXPECT_THAT(cut.error(), StartsWith(kFailedToOpenPath));

        EXPECT_EQ(desktop.recorded_lines(), Lines{});
    });
}

// An Application entry runs its Exec line; a Link entry's URL goes to the https handler.
TEST(GioOpener, DesktopEntryStartsItsApplicationOrFollowsItsLink) {
    run_in_fresh_process([] {
        RecordingDesktop desktop;
        const auto application = desktop.home() / "Desktop" / "Tool.desktop";
        write_text_file(application, "[Desktop Entry]\nType=Application\nName=Tool\nExec=" +
                                         desktop.recorder().string() + " started-by-entry\n");
        const auto link = desktop.home() / "Desktop" / "Site.desktop";
        write_text_file(link, "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org/site\n");
        // Marked trusted, as the user does in the file manager.
        for (const auto& entry : {application, link})
            fs::permissions(entry, fs::perms::owner_exec, fs::perm_options::add);

        GioOpener opener;
        ASSERT_TRUE(opener.open_path(application.string()).ok());
        EXPECT_EQ(desktop.wait_for_lines(1), Lines{"started-by-entry"});
        ASSERT_TRUE(opener.open_path(link.string()).ok());
        EXPECT_EQ(desktop.wait_for_lines(2), (Lines{"started-by-entry", "https://example.org/site"}));
    });
}

// Each entry must fail with the launch prefix followed by a reason. If the opener fell back to
// treating the file as text, the files handler would record its path.
TEST(GioOpener, BrokenDesktopEntryFailsToLaunchInsteadOfOpeningAsText) {
    run_in_fresh_process([] {
        RecordingDesktop desktop;
        const std::pair<const char*, std::string> entries[] = {
            {"missing-program.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nExec=/nonexistent/program\n"},
            {"not-an-entry.desktop", "this is not a key file\n"},
            {"directory-entry.desktop", "[Desktop Entry]\nType=Directory\nName=Group\n"},
        };
        for (const auto& [name, content] : entries) {
            const auto entry = desktop.home() / name;
            write_text_file(entry, content);
            fs::permissions(entry, fs::perms::owner_exec, fs::perm_options::add);
            const auto opened = GioOpener().open_path(entry.string());
            ASSERT_FALSE(opened.ok()) << name;
            EXPECT_THAT(opened.error(), StartsWith(kFailedToLaunchApp)) << name;
            EXPECT_GT(opened.error().size(), std::string(kFailedToLaunchApp).size()) << name;
        }
        EXPECT_EQ(desktop.recorded_lines(), Lines{});
    });
}

// An entry anyone could have put in Downloads runs nothing until the user marks it trusted; the
// menu's own applications launch as they are.
TEST(GioOpener, OnlyTheMenusEntriesAndTrustedOnesLaunch) {
    run_in_fresh_process([] {
        RecordingDesktop desktop;
        // Writes an Application entry whose recorder call records word, and returns the path.
        const auto entry_for = [&](const fs::path& path, const std::string& word) {
            write_text_file(path, "[Desktop Entry]\nType=Application\nName=Tool\nExec=" + desktop.recorder().string() +
                                      " " + word + "\n");
            return path;
        };
        const auto downloaded = entry_for(desktop.home() / "Downloads" / "setup.desktop", "downloaded");
        // This entry lies in the menu's own folder and has no execute bit, yet it must launch.
        const auto menu = entry_for(desktop.home() / ".local/share/applications/tool.desktop", "menu");
        // Reached through a name in the menu's folder, it is still the downloaded file.
        fs::create_symlink(downloaded, desktop.home() / ".local/share/applications/alias.desktop");
        const auto foreign = entry_for(desktop.home() / "Downloads" / "foreign.desktop", "foreign");
        fs::permissions(foreign, fs::perms::owner_exec, fs::perm_options::add);
        // Only root can hand the file to another uid. When that fails, the check on a trusted
        // entry owned by someone else is skipped.
        const bool can_give_away = ::getuid() == 0 && ::chown(foreign.c_str(), 65534, 65534) == 0;

        GioOpener opener;
        for (const auto& refused : {downloaded, desktop.home() / ".local/share/applications/alias.desktop"}) {
            const auto opened = opener.open_path(refused.string());
            ASSERT_FALSE(opened.ok()) << refused;
            // Both the downloaded entry and the symlinked name give this exact message.
            EXPECT_EQ(opened.error(), std::string(kFailedToOpenPath) +
                                          "this launcher file is not trusted (make it executable to allow it)");
        }
        if (can_give_away) EXPECT_FALSE(opener.open_path(foreign.string()).ok());
        ASSERT_TRUE(opener.open_path(menu.string()).ok());
        EXPECT_EQ(desktop.wait_for_lines(1), Lines{"menu"});

        // Adding the owner's execute bit is what makes the downloaded entry launch.
        fs::permissions(downloaded, fs::perms::owner_exec, fs::perm_options::add);
        ASSERT_TRUE(opener.open_path(downloaded.string()).ok());
        EXPECT_EQ(desktop.wait_for_lines(2), (Lines{"menu", "downloaded"}));
    });
}

// With no session bus, showing a file opens its parent folder, and showing a folder opens that
// folder itself: report.txt and Documents both record Documents.
TEST(GioOpener, ShowInFolderWithoutFileManagerOpensTheFolder) {
    run_in_fresh_process([] {
        RecordingDesktop desktop;
        const auto folder = desktop.home() / "Documents";
        const auto report = folder / "report.txt";
        write_text_file(report, "figures\n");
        GioOpener opener;

        ASSERT_TRUE(opener.show_path_in_folder(report.string()).ok());
        EXPECT_EQ(desktop.wait_for_lines(1), Lines{folder.string()});
        ASSERT_TRUE(opener.show_path_in_folder(folder.string()).ok());
        EXPECT_EQ(desktop.wait_for_lines(2), (Lines{folder.string(), folder.string()}));

        // Nothing can show a missing item: the reason comes back alone instead of a false success.
        const auto missing = opener.show_path_in_folder((folder / "gone.txt").string());
        ASSERT_FALSE(missing.ok());
        EXPECT_THAT(missing.error(), HasSubstr("No such file or directory"));
        // The missing item's error carries the reason but not the open-path prefix.
        EXPECT_THAT(missing.error(), Not(StartsWith(kFailedToOpenPath)));

        const auto store_app = opener.show_path_in_folder("uwp:Contoso.Notes_8wekyb3d8bbwe!App");
        ASSERT_FALSE(store_app.ok());
        EXPECT_THAT(store_app.error(), StartsWith(kFailedToLaunchApp));
        // Still two lines, so neither failure reached a handler.
        EXPECT_EQ(desktop.recorded_lines().size(), 2u);
    });
}

TEST(GioOpener, ShowInFolderAsksTheFileManagerOnTheSessionBusFirst) {
    // The case needs both programs on PATH; without them it is skipped rather than failed.
    if (!is_on_path("dbus-daemon") || !is_on_path("dbus-monitor")) GTEST_SKIP() << "needs dbus-daemon and dbus-monitor";
    run_in_fresh_process([] {
        // GLib ends a process whose session bus goes away with SIGTERM; this one outlives its bus.
        std::signal(SIGTERM, SIG_IGN);
        RecordingDesktop desktop;
        // The bus's socket, configuration and logs are written into the desktop's home.
        WatchedSessionBus bus(desktop.home());
        ASSERT_TRUE(bus.ready());
        // Declared after the desktop, this override is restored first, which puts back the
        // desktop's disabled address.
        ScopedEnv use_bus("DBUS_SESSION_BUS_ADDRESS", bus.address());
        const auto folder = desktop.home() / "Documents";
        write_text_file(folder / "my report.txt", "figures\n");
        // Local paths become file URIs, and the space in the file name is percent-encoded as %20.
        const auto folder_uri = "file://" + folder.string();
        const auto file_uri = folder_uri + "/my%20report.txt";

        GioOpener opener;
        ASSERT_TRUE(opener.show_path_in_folder((folder / "my report.txt").string()).ok());
        ASSERT_TRUE(opener.show_path_in_folder(folder.string()).ok());

        // These are fragments of dbus-monitor's printed form of a method call. Each call names the
        // FileManager1 interface and carries an array with one URI and an empty string.
        const std::string call = "-> destination=org.freedesktop.FileManager1 ";
        const std::string method =
            " path=/org/freedesktop/FileManager1; interface=org.freedesktop.FileManager1; member=";
        // ShowFolders comes from the second request, so once it appears both calls are in the log.
        ASSERT_TRUE(
            testing::eventually([&] { return bus.messages().find("member=ShowFolders") != std::string::npos; }));
        const auto messages = bus.messages();
        EXPECT_THAT(messages, HasSubstr(call));
        EXPECT_THAT(messages, HasSubstr(method + "ShowItems\n   array [\n      string \"" + file_uri +
                                        "\"\n   ]\n   string \"\"\n"));
        EXPECT_THAT(messages, HasSubstr(method + "ShowFolders\n   array [\n      string \"" + folder_uri +
                                        "\"\n   ]\n   string \"\"\n"));
        // No file manager owns the name on this bus, so both fell back to opening the folder.
        EXPECT_EQ(desktop.wait_for_lines(2), (Lines{folder.string(), folder.string()}));
    });
}

// Links reach the handler exactly as given, query string included. The scheme is matched in any
// letter case, so MAILTO works like mailto.
TEST(GioOpener, OpenUrlHandsWebAndMailLinksToTheirSchemeHandler) {
    run_in_fresh_process([] {
        RecordingDesktop desktop;
        ASSERT_TRUE(GioOpener().open_url("https://example.org/hello?a=1&b=2").ok());
        EXPECT_EQ(desktop.wait_for_lines(1), Lines{"https://example.org/hello?a=1&b=2"});
        ASSERT_TRUE(GioOpener().open_url("MAILTO:someone@example.org").ok());
        EXPECT_EQ(desktop.wait_for_lines(2),
                  (Lines{"https://example.org/hello?a=1&b=2", "MAILTO:someone@example.org"}));
    });
}

// The refused inputs include a text that names an existing file, an unknown scheme, a scheme that
// has a handler of its own, javascript links in several spellings, and file links to a script.
// Each must fail with the link prefix and a reason.
TEST(GioOpener, OpenUrlRefusesEverythingButWebAndMailLinks) {
    run_in_fresh_process([] {
        RecordingDesktop desktop;
        write_text_file(desktop.home() / "-x", "a file that a scheme-less text could name\n");
        // A text file, so the files' handler would take it: what a "file:" link to a script reaches.
        const auto script = desktop.home() / "run.sh";
        write_text_file(script, "echo hello\n");
        // With the home as the current folder, -x would resolve to the file written above if it
        // were treated as a path.
        fs::current_path(desktop.home());
        for (const std::string& url :
             std::vector<std::string>{"-x", "zoralt-unknown:somewhere", "no scheme at all", "", "javascript:alert(1)",
                                      "JavaScript:alert(1)", " javascript:alert(1)", "file://" + script.string(),
                                      "FILE://" + script.string(), "zoralt-test:handled"}) {
            const auto opened = GioOpener().open_url(url);
            ASSERT_FALSE(opened.ok()) << url;
            EXPECT_THAT(opened.error(), StartsWith(kFailedToOpenLink)) << url;
            EXPECT_GT(opened.error().size(), std::string(kFailedToOpenLink).size()) << url;
        }
        // Nothing refused was handed on: the first handler to run is the one for this later link.
        ASSERT_TRUE(GioOpener().open_url("https://example.org/after").ok());
        EXPECT_EQ(desktop.wait_for_lines(1), Lines{"https://example.org/after"});
    });
}

// A Link entry is followed only to http, https or mailto. Any other link fails with this exact
// message, even when the entry is trusted.
TEST(GioOpener, LinkEntryIsFollowedOnlyToAWebOrMailLink) {
    run_in_fresh_process([] {
        RecordingDesktop desktop;
        const auto script = desktop.home() / "run.sh";
        write_text_file(script, "echo hello\n");
        for (const std::string& url :
             std::vector<std::string>{"file://" + script.string(), "zoralt-test:handled", "javascript:alert(1)"}) {
            // The same entry file is rewritten for each link.
            const auto entry = desktop.home() / "Desktop" / "Link.desktop";
            write_text_file(entry, "[Desktop Entry]\nType=Link\nName=Link\nURL=" + url + "\n");
            fs::permissions(entry, fs::perms::owner_exec, fs::perm_options::add);  // trusted, and still refused
            const auto opened = GioOpener().open_path(entry.string());
            ASSERT_FALSE(opened.ok()) << url;
            EXPECT_EQ(opened.error(),
                      std::string(kFailedToOpenPath) + "only web and mail links (http, https, mailto) are opened")
                << url;
        }
        // The first recorded line is this later link, so none of the refused ones was handed on.
        ASSERT_TRUE(GioOpener().open_url("mailto:after@example.org").ok());
        EXPECT_EQ(desktop.wait_for_lines(1), Lines{"mailto:after@example.org"});
    });
}

}  // namespace
}  // namespace zoralt
