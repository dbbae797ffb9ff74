// The real launcher on a private X server: start-up, the shortcut, second starts, the blur rule
// and closing by the system.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <pwd.h>
// Xlib defines Status as a macro for int, which would hide zoralt::Status below.
#undef Status
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sstream>

#include "e2e/desktop_session.h"
#include "e2e/webdriver_client.h"
#include "hosts/linux/single_instance.h"
#include "platform/linux/x11_global_shortcut.h"
#include "support/files.h"
#include "support/stale_listener.h"
#include "support/temp_home.h"
#include "support/test_paths.h"
#include "support/xvfb.h"

namespace zoralt::testing {
namespace {

constexpr int kWidth = 680;
constexpr int kHeight = 450;

std::string read_text(const std::filesystem::path& path) { return read_file(path).value_or(""); }

/// What the launcher wrote to `path`, without the warnings of WebKit's sandboxed helpers (the web
/// process and the D-Bus proxy, process 2 of their own namespaces): in a session without a D-Bus
/// bus, as in these tests, they have no bus to reach and say so.
std::string launcher_errors(const std::filesystem::path& path) {
    std::istringstream lines(read_text(path));
    std::string own;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && !line.starts_with("** (WebKitWebProcess:") && !line.starts_with("** (process:2):"))
            own += line + '\n';
    return own;
}

class LauncherTest : public XvfbTest {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_x = std::make_unique<XClient>(xvfb().display_name());
        // The defaults would ask for an autostart entry, which the build's launcher gets only
        // where no other user can replace it: the tests' outcome must not depend on the checkout's place.
        write_settings("Alt+Space", true);
    }

    void TearDown() override {
        m_launchers.clear();
        m_x.reset();
    }

    /// Settings that keep the test's own choices: no autostart entry is needed for any test.
    void write_settings(const std::string& shortcut, bool hide_on_blur) {
        write_text_file(m_home.data_home() / "app.kelvane.zoralt" / "zor_config.json",
                        "{\n  \"shortcut\": \"" + shortcut +
                            "\",\n  \"hide_on_blur\": " + (hide_on_blur ? "true" : "false") +
                            ",\n  \"theme\": \"system\",\n  \"autostart\": false\n}");
    }

    std::map<std::string, std::string> launcher_env() const {
        return {{"DISPLAY", xvfb().display_name()},
                {"ZORALT_READY_FILE", ready_file().string()},
                {"ZORALT_TRACE_FILE", trace_file().string()}};
    }

    std::filesystem::path ready_file() const { return m_home.home() / "ready"; }
    std::filesystem::path trace_file() const { return m_home.home() / "trace"; }
    std::filesystem::path stderr_file(int index) const {
        return m_home.home() / ("stderr-" + std::to_string(index) + ".txt");
    }

    /// Starts the launcher and waits until its page has subscribed to its event; answers its window.
    unsigned long start_launcher(const std::vector<std::string>& args = {}) {
        std::filesystem::remove(ready_file());
        std::filesystem::remove(trace_file());
        const int index = static_cast<int>(m_launchers.size());
        m_launchers.push_back(
            std::make_unique<ChildProcess>(launcher_command(args), whole_tree(launcher_env(), stderr_file(index))));
        EXPECT_TRUE(eventually([&] { return std::filesystem::exists(ready_file()); }, 30s))
            << "the page never became ready; stderr:\n"
            << read_text(stderr_file(index));
        std::optional<unsigned long> window;
        EXPECT_TRUE(eventually([&] { return (window = m_x->find_window("Zoralt", kWidth, kHeight)).has_value(); }));
        return window.value_or(0);
    }

    ChildProcess& launcher(std::size_t index = 0) { return *m_launchers.at(index); }

    int xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        return run_program(args, {{"DISPLAY", xvfb().display_name()}}).code;
    }
    bool press(const std::string& keys) { return xdotool({"key", keys}) == 0; }

    bool shown_and_focused(unsigned long window) { return m_x->is_viewable(window) && m_x->has_focus(window); }

    TempHome m_home;
    std::unique_ptr<XClient> m_x;
    std::vector<std::unique_ptr<ChildProcess>> m_launchers;
};

// A launcher run once from a folder anyone can write (an archive unpacked under /tmp) must not
// make every later login start whatever then stands at its path.
TEST_F(LauncherTest, FromAFolderOthersCanWriteTheAutostartEntryIsLeftAlone) {
    const LauncherCopy copy(LauncherCopy::Folder::writable_by_everyone);
    write_text_file(m_home.data_home() / "app.kelvane.zoralt" / "zor_config.json",
                    "{\n  \"shortcut\": \"Alt+Space\",\n  \"theme\": \"system\",\n  \"autostart\": true\n}");
    const auto entry = m_home.config_home() / "autostart" / "Zoralt.desktop";
    write_text_file(entry, "[Desktop Entry]\nType=Application\nExec=/usr/bin/zoralt --autostart\n");

    m_launchers.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{copy.program().string()},
                                                         whole_tree(launcher_env(), stderr_file(0))));
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(ready_file()); }, 30s)) << read_text(stderr_file(0));
    // The set-up, autostart included, is done before the page is shown: by now the refusal is told.
    EXPECT_EQ(launcher_errors(stderr_file(0)),
              "Zoralt leaves its autostart entry alone: " + copy.program().parent_path().string() +
                  " can be written by other users, who can replace " + copy.program().string() +
                  ". Start Zoralt from a folder that only you or root can change to start it at login.\n");
    EXPECT_EQ(read_text(entry), "[Desktop Entry]\nType=Application\nExec=/usr/bin/zoralt --autostart\n");
}

// On GNOME under Wayland without the portal's shortcuts, GNOME runs zoralt-call at each press of
// the keybinding the launcher sets: only a companion that no other user can replace is bound.
TEST_F(LauncherTest, GnomesKeybindingRunsOnlyACompanionOthersCannotReplace) {
    namespace fs = std::filesystem;
    const fs::path schemas = m_home.home() / "schemas";
    fs::create_directories(schemas);
    for (const char* file :
         {"org.gnome.settings-daemon.plugins.media-keys.gschema.xml", "org.gnome.settings-daemon.enums.xml"})
        fs::copy_file(fs::path("/usr/share/glib-2.0/schemas") / file, schemas / file);
    ASSERT_EQ(run_program({"glib-compile-schemas", schemas.string()}).code, 0);
    write_settings("Alt+Space", true);
    const fs::path keyfile = m_home.config_home() / "glib-2.0" / "settings" / "keyfile";

    for (const auto folder : {LauncherCopy::Folder::writable_by_everyone, LauncherCopy::Folder::private_to_the_user}) {
        const LauncherCopy copy(folder);
        auto env = launcher_env();
        env.insert({{"WAYLAND_DISPLAY", "wayland-none"},
                    {"XDG_CURRENT_DESKTOP", "GNOME"},
                    {"GSETTINGS_SCHEMA_DIR", schemas.string()},
                    {"GSETTINGS_BACKEND", "keyfile"}});
        fs::remove(ready_file());
        const auto errors = stderr_file(static_cast<int>(folder));
        ChildProcess launcher({copy.program().string(), "--autostart"}, whole_tree(env, errors));
        ASSERT_TRUE(eventually([&] { return fs::exists(ready_file()); }, 30s)) << read_text(errors);

        // Quoted for the desktop's command-line parsing.
        const std::string command =
            "command=\"'" + (copy.program().parent_path() / "zoralt-call").string() + "' toggle_spotlight\"";
        if (folder == LauncherCopy::Folder::writable_by_everyone) {
            // The set-up is done before the page is ready: by now the refusal is told.
            EXPECT_NE(
                launcher_errors(errors).find("Zoralt leaves GNOME's keybindings alone: " +
                                             copy.program().parent_path().string() + " can be written by other users"),
                std::string::npos)
                << launcher_errors(errors);
            EXPECT_EQ(read_text(keyfile).find("Zoralt"), std::string::npos) << read_text(keyfile);
        } else {
            EXPECT_TRUE(eventually([&] { return read_text(keyfile).find(command) != std::string::npos; }))
                << read_text(keyfile) << launcher_errors(errors);
            EXPECT_NE(read_text(keyfile).find("binding='<Alt>space'"), std::string::npos) << read_text(keyfile);
        }
    }
}

// Also guards the readiness itself: the page's script loaded from zoralt:// and subscribed over
// the bridge.
TEST_F(LauncherTest, StartsShownCentredAndFocusedAndTheShortcutToggles) {
    const auto window = start_launcher();
    ASSERT_TRUE(eventually([&] { return shown_and_focused(window); }));
    EXPECT_EQ(m_x->position(window), std::make_pair((1280 - kWidth) / 2, (800 - kHeight) / 2));

    ASSERT_TRUE(press("alt+space"));
    EXPECT_TRUE(eventually([&] { return !m_x->is_viewable(window); }));
    ASSERT_TRUE(press("alt+space"));
    EXPECT_TRUE(eventually([&] { return shown_and_focused(window); }));
    EXPECT_EQ(launcher_errors(stderr_file(0)), "");
}

TEST_F(LauncherTest, HoldingTheShortcutTogglesOnce) {
    const auto window = start_launcher();
    ASSERT_TRUE(eventually([&] { return shown_and_focused(window); }));
    m_x->watch_mapping(window);

    // Long enough for the server's key repeat (660 ms delay, then 25 per second).
    ASSERT_EQ(xdotool({"keydown", "alt+space", "sleep", "1.5", "keyup", "alt+space"}), 0);
    ASSERT_TRUE(m_x->round_trip(window)) << "every repeated press has been handled after this";
    EXPECT_EQ(m_x->take_mapping_counts(), std::make_pair(0, 1)) << "(maps, unmaps) while the key was held";
    EXPECT_FALSE(m_x->is_viewable(window));
}

TEST_F(LauncherTest, HiddenStartArgumentsLeaveTheWindowHiddenUntilTheShortcut) {
    for (const std::string argument : {"--minimized", "--autostart"}) {
        SCOPED_TRACE(argument);
        const auto window = start_launcher({"--other", argument});
        // Ready means the start-up sequence, showing included, is long done.
        ASSERT_TRUE(m_x->round_trip(window));
        EXPECT_FALSE(m_x->is_viewable(window));
        ASSERT_TRUE(press("alt+space"));
        EXPECT_TRUE(eventually([&] { return shown_and_focused(window); }));
        m_launchers.clear();
        ASSERT_TRUE(eventually([&] { return !m_x->find_window("Zoralt", kWidth, kHeight); }));
    }
}

TEST_F(LauncherTest, SecondStartShowsTheFirstInstanceAndEndsWithZero) {
    const auto window = start_launcher({"--minimized"});
    ASSERT_FALSE(m_x->is_viewable(window));

    // Even "--autostart" on the second start shows the running instance.
    ChildProcess second(launcher_command({"--autostart"}), whole_tree(launcher_env(), stderr_file(9)));
    EXPECT_EQ(second.wait_exit(15s), std::optional<int>(0));
    EXPECT_TRUE(eventually([&] { return shown_and_focused(window); }));
    EXPECT_TRUE(m_x->find_window("Zoralt", kWidth, kHeight) == window) << "the second start made a window";
}

TEST_F(LauncherTest, ShortcutHeldByAnotherClientFallsBackToAltSpace) {
    ScopedEnv display("DISPLAY", xvfb().display_name());
    auto other = X11GlobalShortcut::with_own_connection();
    auto shortcut = parse_shortcut_text("Control+Shift+K");
    ASSERT_TRUE(shortcut.ok());
    ASSERT_TRUE(other->register_shortcut(shortcut.value()).ok());
    write_settings("Control+Shift+K", true);

    const auto window = start_launcher();
    const std::string errors = launcher_errors(stderr_file(0));
    const std::string expected_start =
        "Failed to register initial shortcut 'Control+Shift+K': Failed to register shortcut 'Control+Shift+K': "
        "HotKey already registered: ";
    EXPECT_TRUE(errors.starts_with(expected_start)) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;

    ASSERT_TRUE(eventually([&] { return shown_and_focused(window); }));
    ASSERT_TRUE(press("alt+space"));
    EXPECT_TRUE(eventually([&] { return !m_x->is_viewable(window); }));
}

// Another layout puts Space on another key code: the running launcher's shortcut goes with it.
TEST_F(LauncherTest, TheShortcutFollowsTheKeyboardMapsChange) {
    const auto window = start_launcher({"--minimized"});
    Display* display = m_x->display();
    const unsigned old_code = XKeysymToKeycode(display, XK_space);
    int first = 0;
    int last = 0;
    XDisplayKeycodes(display, &first, &last);
    int new_code = 0;
    for (int code = last; code >= first && new_code == 0; --code) {
        int per_code = 0;
        KeySym* symbols = XGetKeyboardMapping(display, static_cast<KeyCode>(code), 1, &per_code);
        bool free = true;
        for (int i = 0; i < per_code; ++i) free = free && symbols[i] == NoSymbol;
        XFree(symbols);
        if (free) new_code = code;
    }
    ASSERT_NE(new_code, 0);
    // One change of the map for both key codes, as a new layout comes: Space moves.
    const int low = std::min(static_cast<int>(old_code), new_code);
    const int count = std::max(static_cast<int>(old_code), new_code) - low + 1;
    int per_code = 0;
    KeySym* current = XGetKeyboardMapping(display, static_cast<KeyCode>(low), count, &per_code);
    std::vector<KeySym> symbols(current, current + static_cast<std::size_t>(count) * per_code);
    XFree(current);
    for (int i = 0; i < per_code; ++i) {
        symbols[(static_cast<int>(old_code) - low) * per_code + i] = NoSymbol;
        symbols[(new_code - low) * per_code + i] = i == 0 ? XK_space : NoSymbol;
    }
    XChangeKeyboardMapping(display, low, per_code, symbols.data(), count);
    XSync(display, False);

    // The launcher notes when its grab has followed.
    ASSERT_TRUE(eventually([&] { return read_text(trace_file()).find("keymap-followed") != std::string::npos; }))
        << launcher_errors(stderr_file(0));
    ASSERT_TRUE(press("alt+space"));  // xdotool types it with the new key code
    EXPECT_TRUE(eventually([&] { return shown_and_focused(window); }));
    EXPECT_EQ(launcher_errors(stderr_file(0)), "");
}

TEST_F(LauncherTest, LosingFocusHidesOnlyWhenTheSettingsSaySo) {
    for (const bool hide_on_blur : {true, false}) {
        SCOPED_TRACE(hide_on_blur ? "hide_on_blur true" : "hide_on_blur false");
        write_settings("Alt+Space", hide_on_blur);
        const auto window = start_launcher();
        ASSERT_TRUE(eventually([&] { return shown_and_focused(window); }));

        m_x->focus_new_window();
        EXPECT_FALSE(m_x->has_focus(window));
        if (hide_on_blur) {
            EXPECT_TRUE(eventually([&] { return !m_x->is_viewable(window); }, 3s))
                << read_text(stderr_file(static_cast<int>(m_launchers.size()) - 1));
        } else {
            // The launcher notes each loss of focus once it has settled and been acted on.
            ASSERT_TRUE(eventually([&] { return read_text(trace_file()).find("focus-lost") != std::string::npos; }))
                << read_text(trace_file());
            EXPECT_TRUE(m_x->is_viewable(window));
            // Visible but not focused: the shortcut brings it back rather than hiding it, and it
            // stays once the launcher has seen the focus come.
            ASSERT_TRUE(press("alt+space"));
            EXPECT_TRUE(eventually([&] { return shown_and_focused(window); }));
            ASSERT_TRUE(eventually([&] { return read_text(trace_file()).find("focus-granted") != std::string::npos; }))
                << read_text(trace_file());
            EXPECT_TRUE(shown_and_focused(window));
        }
        m_launchers.clear();
        ASSERT_TRUE(eventually([&] { return !m_x->find_window("Zoralt", kWidth, kHeight); }));
    }
}

// Driven through WebKitWebDriver, as the page's own tests will be: the page's script runs, its
// requests are answered, and each showing reaches it as "spotlight-opened".
TEST_F(LauncherTest, ThePageTalksToTheBackendAndHearsEveryShowing) {
    const int port = free_loopback_port();
    // The driver reads the proxy settings; their schemas are system data, not the user's.
    auto driver_env = launcher_env();
    driver_env["GSETTINGS_SCHEMA_DIR"] = "/usr/share/glib-2.0/schemas";
    ChildProcess driver({"WebKitWebDriver", "--port=" + std::to_string(port)},
                        whole_tree(driver_env, m_home.home() / "driver.txt"));
    ASSERT_TRUE(eventually([&] { return webdriver_request(port, "GET", "/status", nullptr, 2s).ok(); }));
    auto session = WebDriverSession::open(port, launcher_command({}).front(), Json::array({"--automation"}));
    ASSERT_TRUE(session.ok()) << session.error() << read_text(m_home.home() / "driver.txt");
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(ready_file()); }, 30s));

    // Counts the deliveries of "spotlight-opened" on their way into the page.
    const auto opened = [&] {
        auto value = session.value().execute("return window.__openedCount ?? -1;");
        return value.ok() && value.value().is_number() ? value.value().get<int>() : -2;
    };
    ASSERT_TRUE(session.value()
                    .execute(R"(
        const deliver = window.__zoraltEvent;
        window.__openedCount = 0;
        window.__zoraltEvent = (handler, event) => {
          if (event.event === 'spotlight-opened') window.__openedCount++;
          deliver(handler, event);
        };)")
                    .ok());

    std::optional<unsigned long> window;
    ASSERT_TRUE(eventually([&] { return (window = m_x->find_window("Zoralt", kWidth, kHeight)).has_value(); }));
    ASSERT_TRUE(eventually([&] { return shown_and_focused(*window); }));
    ASSERT_TRUE(press("alt+space"));
    ASSERT_TRUE(eventually([&] { return !m_x->is_viewable(*window); }));
    EXPECT_EQ(opened(), 0) << "hiding emits nothing";
    ASSERT_TRUE(press("alt+space"));
    EXPECT_TRUE(eventually([&] { return opened() == 1; })) << opened();

    ChildProcess second(launcher_command({}), whole_tree(launcher_env(), stderr_file(9)));
    EXPECT_EQ(second.wait_exit(15s), std::optional<int>(0));
    EXPECT_TRUE(eventually([&] { return opened() == 2; })) << opened();

    // Every request gets exactly one answer, those that cannot be read included.
    auto replies = session.value().execute_async(R"(
        const done = arguments[arguments.length - 1];
        const bridge = window.webkit.messageHandlers.zoralt;
        Promise.all([
          bridge.postMessage({ id: 1, cmd: 'get_app_version', args: '{not json' }),
          bridge.postMessage(42),
          bridge.postMessage({ id: 3, cmd: 'get_app_version', args: '{}' }),
        ]).then(done, (error) => done(String(error)));)");
    ASSERT_TRUE(replies.ok()) << replies.error();
    ASSERT_TRUE(replies.value().is_array() && replies.value().size() == 3) << replies.value().dump();
    EXPECT_EQ(replies.value()[0]["ok"], false);
    EXPECT_EQ(replies.value()[1]["ok"], false);
    EXPECT_EQ(replies.value()[2]["ok"], true);
    EXPECT_EQ(replies.value()[2]["value"], "1.0.5");

    // The page stays the launcher's own: a navigation to another page (here one this test serves
    // on the loopback interface) is refused.
    LoopbackPage elsewhere;
    ASSERT_TRUE(session.value().execute("location.href = arguments[0];", Json::array({elsewhere.url()})).ok());
    ASSERT_TRUE(eventually([&] {
        return read_text(trace_file()).find("navigation-refused " + elsewhere.url()) != std::string::npos;
    })) << read_text(trace_file());
    EXPECT_EQ(elsewhere.connections(), 0);
    auto address = session.value().execute("return location.href;");
    EXPECT_EQ(address.ok() ? address.value() : Json(address.error()), "zoralt://app/index.html");
    session.value().close();
}

// openbox binds Alt+Space itself by default; this configuration binds only Alt+F4.
constexpr const char* kOpenboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
  </keyboard>
  <mouse></mouse>
</openbox_config>
)";

TEST_F(LauncherTest, ClosingTheWindowThroughTheWindowManagerEndsTheProgram) {
    const auto config = m_home.home() / "openbox-rc.xml";
    write_text_file(config, kOpenboxConfig);
    ChildProcess openbox(
        {"openbox", "--sm-disable", "--config-file", config.string()},
        // openbox ends without its theme, which it finds in the system's data folders.
        whole_tree({{"DISPLAY", xvfb().display_name()}, {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"}},
                   m_home.home() / "openbox.txt"));
    ASSERT_TRUE(eventually([&] { return m_x->window_manager_running(); })) << read_text(m_home.home() / "openbox.txt");

    const auto window = start_launcher();
    ASSERT_TRUE(eventually([&] { return shown_and_focused(window) && m_x->active_window() == window; }))
        << "window " << window << " viewable " << m_x->is_viewable(window) << " focused " << m_x->has_focus(window)
        << " active " << m_x->active_window().value_or(0);
    ASSERT_TRUE(press("alt+F4"));
    EXPECT_EQ(launcher().wait_exit(10s), std::optional<int>(0)) << "launcher:\n"
                                                                << read_text(stderr_file(0)) << "openbox:\n"
                                                                << read_text(m_home.home() / "openbox.txt");
}

// Applications installed and removed while the launcher runs: GIO reports the change on the main
// loop and the catalogue thread scans again. The searches are handed to the running launcher by
// zoralt-call; with data folders of its own that hold no entry, only the launcher can name them.
TEST_F(LauncherTest, ApplicationsInstalledOrRemovedWhileRunningAreFoundOrGone) {
    const auto system_apps = m_home.data_dirs() / "applications";
    const auto user_apps = m_home.data_home() / "applications";
    write_text_file(system_apps / "first.desktop", "[Desktop Entry]\nType=Application\nName=First Gadget\nExec=true\n");
    start_launcher({"--autostart"});

    const auto gadgets = [&] {
        const auto run = run_program({ZORALT_CALL_PATH, "search_computer", R"({"query":"gadget"})"},
                                     {{"XDG_DATA_DIRS", (m_home.home() / "none").string()},
                                      {"XDG_DATA_HOME", (m_home.home() / "none").string()}});
        std::vector<std::string> names;
        if (run.code != 0) return names;
        for (const auto& record : Json::parse(run.out)) names.push_back(record.at("name").get<std::string>());
        return names;
    };
    ASSERT_EQ(gadgets(), std::vector<std::string>{"First Gadget"});

    // Installed as packages do: complete elsewhere, then renamed into place.
    write_text_file(m_home.home() / "staging.desktop",
                    "[Desktop Entry]\nType=Application\nName=Second Gadget\nExec=true\n");
    std::filesystem::create_directories(user_apps);
    std::filesystem::rename(m_home.home() / "staging.desktop", user_apps / "second.desktop");
    EXPECT_TRUE(eventually([&] {
        return gadgets() == std::vector<std::string>{"Second Gadget", "First Gadget"};
    })) << "launcher:\n"
        << launcher_errors(stderr_file(0));

    std::filesystem::remove(system_apps / "first.desktop");
    EXPECT_TRUE(eventually([&] { return gadgets() == std::vector<std::string>{"Second Gadget"}; }));
}

// A running launcher that does not answer (here a listener of the test's own that never accepts):
// the second start says why and ends, rather than running as a second launcher that cannot take
// the shortcut beside it.
TEST_F(LauncherTest, ASecondStartThatIsNotAnsweredSaysWhyAndEnds) {
    const auto path = instance_socket_path();
    StaleListener listener(path, 16);
    struct stat bound {};
    ASSERT_EQ(::stat(path.c_str(), &bound), 0);

    ChildProcess second(launcher_command({}), whole_tree(launcher_env(), stderr_file(0)));
    EXPECT_EQ(second.wait_exit(30s), std::optional<int>(1));
    EXPECT_EQ(read_text(stderr_file(0)), "Zoralt cannot start: a launcher is already running (" + path.string() +
                                             ") but did not answer within 5 s\n");
    EXPECT_FALSE(std::filesystem::exists(ready_file()));
    EXPECT_FALSE(m_x->find_window("Zoralt", kWidth, kHeight).has_value());

    // It did ask the running one to show itself, and left that one's socket in place.
    const int peer = listener.accept_one();
    ASSERT_GE(peer, 0);
    std::string received(4096, '\0');
    const auto count = ::recv(peer, received.data(), received.size(), 0);
    received.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    const auto frame = parse_instance_message(received);
    ASSERT_EQ(frame.state, InstanceParse::State::Complete);
    EXPECT_EQ(frame.message.kind, InstanceMessage::Kind::SecondStart);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, bound.st_ino);
    ::close(peer);
}

// The instance socket's folder must be this user's alone. One that another user made first, that
// is open to others or that is a link ends the start with the reason, and nothing is made in it.
// (No display: a start that went on would fail there with another message.)
TEST(LauncherStart, AnInstanceFolderThatIsNotTheUsersAloneEndsTheStart) {
    TempHome home;
    const auto folder = instance_socket_path().parent_path();
    const auto elsewhere = home.home() / "elsewhere";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string reason;
    };
    std::vector<Case> cases = {
        {"open to others",
         [&] {
             std::filesystem::create_directory(folder);
             std::filesystem::permissions(folder,
                                          std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                              std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                              std::filesystem::perms::others_exec);
         },
         "the folder " + folder.string() + " is open to other users (mode 0755, not 0700)"},
        {"a link to a folder of ours",
         [&] {
             std::filesystem::create_directory(elsewhere);
             std::filesystem::permissions(elsewhere, std::filesystem::perms::owner_all);
             std::filesystem::create_directory_symlink(elsewhere, folder);
         },
         folder.string() + " is not a folder"},
    };
    if (::geteuid() == 0)
        cases.push_back({"another user's",
                         [&] {
                             std::filesystem::create_directory(folder);
                             std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
                             ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
                         },
                         "the folder " + folder.string() + " belongs to user 65534, not to this user"});
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(elsewhere);
        test.make();
        const auto errors = home.home() / "stderr.txt";
        ChildProcess start(launcher_command({}), whole_tree({{"DISPLAY", ""}}, errors));
        EXPECT_EQ(start.wait_exit(30s), std::optional<int>(1));
        EXPECT_EQ(read_text(errors), "Zoralt cannot start: " + test.reason + "\n");
        const auto inside = std::filesystem::is_symlink(folder) ? elsewhere : folder;
        EXPECT_TRUE(std::filesystem::is_empty(inside));
    }
}

// Without a home (no HOME, no XDG_DATA_HOME, and a user the password database does not know)
// there is no folder of the user's own: the start says so and ends, and leaves the working
// folder, which once stood in for it, alone.
TEST(LauncherStart, WithoutAHomeItSaysWhyAndEnds) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user without a password entry";
    constexpr uid_t kUnknownUser = 54321;
    ASSERT_EQ(::getpwuid(kUnknownUser), nullptr);
    TempDir work;
    std::filesystem::permissions(work.path(), std::filesystem::perms::all);
    const std::vector<std::string> temporaries = {".zor_clipboard.json.ab.tmp", ".notes.txt.0123456789abcdef.tmp"};
    for (const auto& name : temporaries) write_text_file(work.path() / name, "not the launcher's");

    const auto errors = work.path() / "stderr.txt";
    const std::string user = std::to_string(kUnknownUser);
    // A copy that the other user can run wherever the checkout stands.
    const LauncherCopy copy(LauncherCopy::Folder::private_to_the_user);
    ChildProcess start(
        {"setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups", "env", "-i", "PATH=/usr/bin:/bin", "sh",
         "-c", "cd \"$0\" && exec \"$1\"", work.path().string(), copy.program().string()},
        whole_tree({}, errors));
    EXPECT_EQ(start.wait_exit(30s), std::optional<int>(1));
    EXPECT_EQ(read_text(errors),
              "Zoralt cannot start: there is no home folder to keep its files in: HOME is not set to an absolute "
              "path, and user 54321 has no home in the password database (set HOME or XDG_DATA_HOME)\n");
    for (const auto& name : temporaries) EXPECT_TRUE(std::filesystem::exists(work.path() / name)) << name;
}

// The parent of a process, from /proc; nothing once it has gone.
std::optional<pid_t> parent_of(pid_t pid) {
    const auto stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return std::nullopt;
    std::istringstream rest(stat->substr(stat->rfind(')') + 1));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

// The page's web process: the launcher's descendant that WebKit names WebKitWebProcess.
std::optional<pid_t> web_process_of(pid_t launcher) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (read_file(entry.path() / "comm").value_or("") != "WebKitWebProces\n") continue;
        const pid_t pid = std::stoi(name);
        for (auto ancestor = parent_of(pid); ancestor && *ancestor > 1; ancestor = parent_of(*ancestor))
            if (*ancestor == launcher) return pid;
    }
    return std::nullopt;
}

std::filesystem::path network_of(pid_t pid) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/ns/net", error);
}

// The page's web process runs in WebKit's bubblewrap sandbox (here seen by its network, which it
// has none of) where bubblewrap can make its namespaces; where it cannot (here a bubblewrap that
// always fails, bound over the real one in a mount namespace of the launcher's own) the launcher
// starts all the same, without the sandbox and without a word.
TEST_F(LauncherTest, ThePageIsSandboxedWhereBubblewrapWorksAndStartsWithoutItElsewhere) {
    const bool bubblewrap_works = run_program({"/usr/bin/bwrap", "--ro-bind", "/", "/", "--proc", "/proc", "--dev",
                                               "/dev", "--unshare-all", "true"})
                                      .code == 0;
    const bool own_mounts = run_program({"unshare", "--mount", "true"}).code == 0;
    const struct {
        const char* name;
        bool broken_bubblewrap;
    } cases[] = {{"bubblewrap as installed", false}, {"bubblewrap that fails", true}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        if (test.broken_bubblewrap && !own_mounts) continue;
        std::filesystem::remove(ready_file());
        std::vector<std::string> command = launcher_command({});
        if (test.broken_bubblewrap)
            command = {"unshare",
                       "--mount",
                       "--propagation",
                       "private",
                       "sh",
                       "-c",
                       "mount --bind /bin/false /usr/bin/bwrap && exec \"$0\"",
                       command.front()};
        const auto errors = stderr_file(static_cast<int>(m_launchers.size()));
        m_launchers.push_back(std::make_unique<ChildProcess>(command, whole_tree(launcher_env(), errors)));
        ASSERT_TRUE(eventually([&] { return std::filesystem::exists(ready_file()); }, 30s)) << read_text(errors);
        std::optional<pid_t> web_process;
        ASSERT_TRUE(eventually([&] { return (web_process = web_process_of(m_launchers.back()->pid())); }));
        const bool sandboxed = network_of(*web_process) != network_of(::getpid());
        EXPECT_EQ(sandboxed, bubblewrap_works && !test.broken_bubblewrap);
        EXPECT_EQ(launcher_errors(errors), "");
        m_launchers.clear();
    }
    if (!own_mounts) GTEST_SKIP() << "no mount namespace of our own here: the failing bubblewrap was not tried";
}

}  // namespace
}  // namespace zoralt::testing
