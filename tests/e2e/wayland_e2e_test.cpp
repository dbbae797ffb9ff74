// The real launcher in a private headless sway session, as a Wayland desktop runs it: the panel
// under XWayland, the shortcut bound by the compositor to `zoralt-call toggle_spotlight`, keys
// pressed by a keyboard of the seat, native windows beside it, and the focus as sway reports it.
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/desktop_session.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/files.h"
#include "support/sway_session.h"
#include "support/temp_home.h"
#include "support/test_paths.h"
#include "support/unprivileged.h"

namespace zoralt::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// What sway's tree says of the windows named `title`: none, or whether one is shown and focused.
struct Placement {
    bool present = false;
    bool visible = false;
    bool focused = false;
};

void find_window(const Json& node, const std::string& title, Placement& found) {
    if (node.value("name", Json()).is_string() && node["name"] == title && node.value("type", "") != "workspace") {
        found.present = true;
        found.visible = found.visible || node.value("visible", false);
        found.focused = found.focused || node.value("focused", false);
    }
    for (const char* children : {"nodes", "floating_nodes"})
        if (node.contains(children))
            for (const auto& child : node[children]) find_window(child, title, found);
}

class WaylandSessionTest : public SwaySessionTest {
protected:
    void SetUp() override {
        SwaySessionTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Everything of the desktop's user runs as the compositor's user (XWayland admits no
        // other), in a home of that user's, from copies of the programs it can reach wherever
        // the checkout stands.
        const auto& folder = sway().folder();
        m_home = folder / "home";
        m_programs = std::make_unique<LauncherCopy>(LauncherCopy::Folder::private_to_the_user);
        fs::create_directories(m_home / ".local/system-share");
        write_text_file(m_home / ".local/share/app.kelvane.zoralt/zor_config.json",
                        std::string("{\"shortcut\": \"Alt+Space\", \"hide_on_blur\": ") +
                            (hide_on_blur() ? "true" : "false") + ", \"theme\": \"system\", \"autostart\": false}");
        give_to_the_sessions_user(folder);
        ASSERT_TRUE(sway().swaymsg({"bindsym", "Mod1+space", "exec", companion().string(), "toggle_spotlight"}))
            << sway().log();
    }

    void TearDown() override {
        m_launcher.reset();
        m_windows.clear();
    }

    virtual bool hide_on_blur() const { return true; }

    static void give_to_the_sessions_user(const fs::path& folder) {
        if (::geteuid() != 0) return;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            ASSERT_EQ(::lchown(entry.path().c_str(), ActAsNobody::kNobody, ActAsNobody::kNobody), 0) << entry.path();
    }

    std::map<std::string, std::string> user_env() const {
        auto env = sway().client_env();
        env.insert_or_assign("HOME", m_home.string());
        env.insert_or_assign("XDG_CONFIG_HOME", (m_home / ".config").string());
        env.insert_or_assign("XDG_DATA_HOME", (m_home / ".local/share").string());
        env.insert_or_assign("XDG_CACHE_HOME", (m_home / ".cache").string());
        // The tests' own system folder lies in the build tree, which the session's user may not reach.
        env.insert_or_assign("XDG_DATA_DIRS", (m_home / ".local/system-share").string());
        env.insert_or_assign("ZORALT_READY_FILE", (m_home / "ready").string());
        env.insert_or_assign("ZORALT_TRACE_FILE", (m_home / "trace").string());
        return env;
    }

    /// Starts the launcher, hidden or shown, and waits for its page.
    void start_launcher(bool hidden) {
        std::vector<std::string> command{m_programs->program().string()};
        if (hidden) command.emplace_back("--autostart");
        m_launcher = std::make_unique<ChildProcess>(SwaySession::as_session_user(command),
                                                    whole_tree(user_env(), sway().folder() / "launcher.log"));
        ASSERT_TRUE(eventually([&] { return fs::exists(m_home / "ready"); }, 30s)) << launcher_log();
    }

    /// Opens a native window titled `title` and waits until it has the focus.
    void open_native_window(const std::string& title, bool fullscreen = false) {
        std::vector<std::string> command{ZORALT_NATIVE_WINDOW_PATH, title};
        if (fullscreen) command.emplace_back("--fullscreen");
        m_windows.push_back(std::make_unique<ChildProcess>(
            command, ChildProcess::Options{.env = sway().client_env(), .stderr_file = sway().folder() / "window.log"}));
        ASSERT_TRUE(eventually([&] { return placement(title).focused; })) << sway().log();
    }

    Placement placement(const std::string& title) const {
        Placement found;
        if (const auto tree = sway().swaymsg({"-t", "get_tree"})) find_window(Json::parse(*tree), title, found);
        return found;
    }
    Placement panel() const { return placement("Zoralt"); }
    bool panel_focused() const { return panel().focused; }
    bool panel_hidden() const { return !panel().present; }

    /// Presses `keys` on the seat's keyboard.
    void press(const std::string& keys) {
        ASSERT_EQ(run_program({ZORALT_WAYLAND_KEYS_PATH, keys}, sway().client_env()).code, 0);
    }

    std::string trace() const { return read_file(m_home / "trace").value_or(""); }
    std::string launcher_log() const { return read_file(sway().folder() / "launcher.log").value_or(""); }

    fs::path companion() const { return m_programs->program().parent_path() / "zoralt-call"; }

    fs::path m_home;
    std::unique_ptr<LauncherCopy> m_programs;
    std::unique_ptr<ChildProcess> m_launcher;
    std::vector<std::unique_ptr<ChildProcess>> m_windows;
};

TEST_F(WaylandSessionTest, TheShortcutFromANativeWindowShowsTheFocusedPanelAndHidesIt) {
    start_launcher(/*hidden=*/true);
    open_native_window("native");

    press("alt+space");
    ASSERT_TRUE(eventually([&] { return panel_focused(); })) << launcher_log();
    EXPECT_FALSE(placement("native").focused);
    press("alt+space");
    EXPECT_TRUE(eventually([&] { return panel_hidden(); }));
    EXPECT_TRUE(eventually([&] { return placement("native").focused; }));
}

TEST_F(WaylandSessionTest, ANativeWindowTakingTheFocusHidesThePanel) {
    start_launcher(/*hidden=*/false);
    ASSERT_TRUE(eventually([&] { return panel_focused(); })) << launcher_log();
    open_native_window("native");
    EXPECT_TRUE(eventually([&] { return panel_hidden(); }));
}

// The compositor keeps XWayland programs from the clipboard while a native window has the focus;
// the launcher watches it natively.
TEST_F(WaylandSessionTest, ANativeCopyIsRecordedWhileANativeWindowHasTheFocus) {
    start_launcher(/*hidden=*/true);
    open_native_window("native");

    ChildProcess copier({"wl-copy", "--foreground", "copied in a native program"},
                        ChildProcess::Options{.env = sway().client_env()});
    EXPECT_TRUE(eventually(
        [&] {
            const auto answer =
                run_program(SwaySession::as_session_user({companion().string(), "get_clipboard_history"}), user_env());
            if (answer.code != 0) return false;
            const auto history = Json::parse(answer.out);
            return !history.empty() && history.front().value("content", "") == "copied in a native program";
        },
        15s))
        << launcher_log();
}

class KeptPanelTest : public WaylandSessionTest {
protected:
    bool hide_on_blur() const override { return false; }
};

// sway ignores a window's own request for the focus: a panel left visible behind another window
// is hidden by the shortcut, and the next press shows it afresh, focused.
TEST_F(KeptPanelTest, TheShortcutOnAVisibleUnfocusedPanelNeverLeavesItOutOfReach) {
    start_launcher(/*hidden=*/false);
    ASSERT_TRUE(eventually([&] { return panel_focused(); })) << launcher_log();
    open_native_window("native");
    ASSERT_TRUE(panel().present);

    press("alt+space");
    ASSERT_TRUE(eventually([&] { return trace().find("focus-refused") != std::string::npos; })) << trace();
    EXPECT_TRUE(eventually([&] { return panel_hidden(); }));
    press("alt+space");
    EXPECT_TRUE(eventually([&] { return panel_focused(); })) << trace();
}

// Over a fullscreen window sway maps the panel behind it; the shortcut still alternates between
// shown and hidden, so that the panel is never stuck where it cannot be reached.
TEST_F(KeptPanelTest, OverAFullscreenWindowTheShortcutKeepsWorking) {
    start_launcher(/*hidden=*/true);
    open_native_window("film", /*fullscreen=*/true);

    for (int round = 0; round < 2; ++round) {
        press("alt+space");
        ASSERT_TRUE(eventually([&] { return panel().present; })) << launcher_log();
        press("alt+space");
        ASSERT_TRUE(eventually([&] { return panel_hidden(); })) << trace();
    }
    EXPECT_TRUE(placement("film").focused);
}

}  // namespace
}  // namespace zoralt::testing
