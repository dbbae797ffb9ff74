// The real launcher on a private X server: start-up, the shortcut, second starts, the blur rule
// and closing by the system.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "e2e/desktop_session.h"
#include "e2e/webdriver_client.h"
#include "platform/linux/x11_global_shortcut.h"
#include "support/files.h"
#include "support/temp_home.h"
#include "support/xvfb.h"

namespace zoralt::testing {
namespace {

constexpr int kWidth = 680;
constexpr int kHeight = 450;

std::string read_text(const std::filesystem::path& path) { return read_file(path).value_or(""); }

class LauncherTest : public XvfbTest {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_x = std::make_unique<XClient>(xvfb().display_name());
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
    EXPECT_EQ(read_text(stderr_file(0)), "");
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
    const std::string errors = read_text(stderr_file(0));
    const std::string expected_start =
        "Failed to register initial shortcut 'Control+Shift+K': Failed to register shortcut 'Control+Shift+K': "
        "HotKey already registered: ";
    EXPECT_TRUE(errors.starts_with(expected_start)) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;

    ASSERT_TRUE(eventually([&] { return shown_and_focused(window); }));
    ASSERT_TRUE(press("alt+space"));
    EXPECT_TRUE(eventually([&] { return !m_x->is_viewable(window); }));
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
            // Visible but not focused: the shortcut brings it back rather than hiding it.
            ASSERT_TRUE(press("alt+space"));
            EXPECT_TRUE(eventually([&] { return shown_and_focused(window); }));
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

}  // namespace
}  // namespace zoralt::testing
