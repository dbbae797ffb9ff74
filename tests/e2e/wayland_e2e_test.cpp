// The real launcher in a private headless sway session, as a Wayland desktop runs it: the panel a
// layer of the compositor (or, as on desktops without layers, an X11 window under XWayland), the
// shortcut bound by the compositor to `zoralt-call toggle_spotlight`, keys pressed by a keyboard
// of the seat, native windows beside it, the focus as sway reports it and the screen as it shows.
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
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

// Where the panel stands on the 1280 x 800 screen (centred, 680 x 450): a point of its search
// field, which the page always paints, in the left half, where the first of two windows side by
// side stands.
constexpr int kPanelX = 400;
constexpr int kPanelY = 205;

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
        if (compositor_binds_the_shortcut()) {
            ASSERT_TRUE(sway().swaymsg({"bindsym", "Mod1+space", "exec", companion().string(), "toggle_spotlight"}))
                << sway().log();
        }
    }

    void TearDown() override {
        m_launcher.reset();
        m_windows.clear();
    }

    virtual bool hide_on_blur() const { return true; }
    /// Whether the launcher runs its panel under XWayland, as on desktops without layers.
    virtual bool panel_under_xwayland() const { return false; }
    /// Whether the compositor's own key runs the companion, as the settings view tells users to do.
    virtual bool compositor_binds_the_shortcut() const { return true; }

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
        if (panel_under_xwayland()) env.insert_or_assign("GDK_BACKEND", "x11");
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
    /// The panel as an X11 window in sway's tree (a layer is not in it).
    Placement xwayland_panel() const { return placement("Zoralt"); }

    /// Whether the screen shows something other than the native windows (painted magenta) where
    /// the panel stands; nothing when the screen could not be read.
    std::optional<bool> panel_on_screen() const {
        const auto shot = run_program(
            {"grim", "-g", std::to_string(kPanelX) + "," + std::to_string(kPanelY) + " 1x1", "-t", "ppm", "-"},
            sway().client_env());
        // P6, width, height, maximum, then the pixel's red, green and blue.
        if (shot.code != 0 || shot.out.size() < 3) return std::nullopt;
        const auto pixel = shot.out.substr(shot.out.size() - 3);
        return pixel != std::string("\xff\x00\xff", 3);
    }
    bool panel_shown() const { return panel_on_screen() == true; }
    bool panel_hidden() const { return panel_on_screen() == false; }
    /// No window of sway's tree has the keyboard.
    bool no_window_focused() const {
        const auto tree = sway().swaymsg({"-t", "get_tree"});
        return tree && tree->find("\"focused\": true") == std::string::npos;
    }

    /// Presses `keys` on the seat's keyboard.
    void press(const std::string& keys) {
        const auto pressed = sway().press(keys);
        ASSERT_TRUE(pressed.ok()) << pressed.error();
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
    ASSERT_TRUE(eventually([&] { return panel_shown() && no_window_focused(); })) << launcher_log();
    press("alt+space");
    EXPECT_TRUE(eventually([&] { return panel_hidden(); }));
    EXPECT_TRUE(eventually([&] { return placement("native").focused; }));

    // The keyboard is the panel's: Escape reaches the page, which hides it. A loss of the focus
    // would have been written down before the panel left the screen.
    press("alt+space");
    ASSERT_TRUE(eventually([&] { return panel_shown(); })) << launcher_log();
    press("Escape");
    EXPECT_TRUE(eventually([&] { return panel_hidden(); }));
    EXPECT_EQ(trace().find("focus-lost"), std::string::npos) << trace();
    EXPECT_TRUE(eventually([&] { return placement("native").focused; }));
}

TEST_F(WaylandSessionTest, AClickOnAnotherWindowHidesThePanel) {
    open_native_window("native");
    start_launcher(/*hidden=*/false);
    ASSERT_TRUE(eventually([&] { return panel_shown(); })) << launcher_log();
    for (const auto* step : {"set 20 20", "press button1", "release button1"}) {
        std::vector<std::string> command{"seat", "-", "cursor"};
        for (std::istringstream words(step); !words.eof();) words >> command.emplace_back();
        ASSERT_TRUE(sway().swaymsg(command));
    }
    EXPECT_TRUE(eventually([&] { return panel_hidden(); })) << trace();
}

// Over a fullscreen window the panel stands above it with the keyboard, and the window stays
// fullscreen.
TEST_F(WaylandSessionTest, OverAFullscreenWindowThePanelIsShownWithTheKeyboard) {
    start_launcher(/*hidden=*/true);
    open_native_window("film", /*fullscreen=*/true);

    for (int round = 0; round < 2; ++round) {
        press("alt+space");
        ASSERT_TRUE(eventually([&] { return panel_shown() && no_window_focused(); })) << "round " << round << "\n"
                                                                                      << trace() << launcher_log();
        press(round == 0 ? "Escape" : "alt+space");
        ASSERT_TRUE(eventually([&] { return panel_hidden(); })) << trace();
        EXPECT_EQ(trace().find("focus-lost"), std::string::npos) << trace();
        EXPECT_TRUE(eventually([&] { return placement("film").focused; }));
    }
    const auto tree = sway().swaymsg({"-t", "get_tree"});
    ASSERT_TRUE(tree);
    EXPECT_NE(tree->find("\"fullscreen_mode\": 1"), std::string::npos) << *tree;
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

// The panel as desktops without layers (GNOME) have it: an X11 window under XWayland, kept
// visible when another window takes the focus.
class XWaylandPanelTest : public WaylandSessionTest {
protected:
    bool hide_on_blur() const override { return false; }
    bool panel_under_xwayland() const override { return true; }
};

// sway ignores a window's own request for the focus: a panel left visible behind another window
// is hidden by the shortcut, and the next press shows it afresh, focused.
TEST_F(XWaylandPanelTest, TheShortcutOnAVisibleUnfocusedPanelNeverLeavesItOutOfReach) {
    start_launcher(/*hidden=*/false);
    ASSERT_TRUE(eventually([&] { return xwayland_panel().focused; })) << launcher_log();
    open_native_window("native");
    ASSERT_TRUE(xwayland_panel().present);

    press("alt+space");
    ASSERT_TRUE(eventually([&] { return trace().find("focus-refused") != std::string::npos; })) << trace();
    EXPECT_TRUE(eventually([&] { return !xwayland_panel().present; }));
    press("alt+space");
    EXPECT_TRUE(eventually([&] { return xwayland_panel().focused; })) << trace();
}

// Without the compositor's binding the launcher keeps its X11 grab, on a connection of its own to
// XWayland beside the panel's Wayland one: it sees the shortcut while an X11 window has the focus.
class GrabOnlyTest : public WaylandSessionTest {
protected:
    bool compositor_binds_the_shortcut() const override { return false; }
};

TEST_F(GrabOnlyTest, TheGrabShowsThePanelWhileAnX11WindowHasTheFocus) {
    open_native_window("native");
    start_launcher(/*hidden=*/true);
    ChildProcess x11_window({"xev", "-name", "x11-window"}, sway().client_options());
    ASSERT_TRUE(eventually([&] { return placement("x11-window").focused; })) << sway().log();

    press("alt+space");
    EXPECT_TRUE(eventually([&] { return panel_shown(); })) << launcher_log();
}

}  // namespace
}  // namespace zoralt::testing
