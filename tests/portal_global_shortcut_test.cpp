// The global shortcut through the real xdg-desktop-portal, on a private bus that the test starts,
// over a back end of the test's own (portal_standin).
#include "platform/linux/portal_global_shortcut.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/shortcut_way.h"
#include "services/shortcut_registrar.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/temp_home.h"
#include "support/test_paths.h"

namespace zoralt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::eventually;

// The front end every test that needs it looks for; those tests fail with a setup hint when it is
// absent.
constexpr const char* kPortal = "/usr/libexec/xdg-desktop-portal";
constexpr const char* kStandinName = "org.freedesktop.impl.portal.desktop.test";

// Only what the test starts runs on this bus: its configuration lets the bus start nothing itself.
constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@FOLDER@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Runs the loop of this thread's main context, where the bus delivers, until `condition` holds.
template <class Condition>
bool spin_until(Condition condition, std::chrono::milliseconds timeout = 10s) {
    // Each try handles every event already pending, without blocking, and only then checks the
    // condition. Replies and signals therefore reach the shortcut on this thread before it is
    // judged.
    return eventually(
        [&] {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            return condition();
        },
        timeout);
}

// A private bus with the real portal front end on it and, where `with_backend`, the stand-in back
// end that offers GlobalShortcuts.
class PortalSession {
public:
    explicit PortalSession(bool with_backend) {
        std::string config = kBusConfig;
        // "@FOLDER@" is 8 characters long. The bus listens in the temporary folder, so each
        // session gets its own socket.
        config.replace(config.find("@FOLDER@"), 8, m_dir.path().string());
        testing::write_text_file(m_dir.path() / "bus.conf", config);
        // --print-address makes the daemon print its address on its first output line, which
        // read_line takes. That is why output is captured.
        m_bus_daemon = std::make_unique<ChildProcess>(
            std::vector<std::string>{"dbus-daemon", "--config-file=" + (m_dir.path() / "bus.conf").string(), "--nofork",
                                     "--print-address"},
            ChildProcess::Options{.env = {}, .capture_output = true, .stderr_file = {}, .whole_tree = false});
        m_address = m_bus_daemon->read_line();
        GError* error = nullptr;
        m_connection = g_dbus_connection_new_for_address_sync(
            m_address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        // The failure is recorded but construction goes on, so bus() returns null and callers must
        // check it.
        if (!m_connection) ADD_FAILURE() << "no private bus at '" << m_address << "': " << error->message;
        g_clear_error(&error);

        // The front end looks for back ends in this folder, for the desktops of XDG_CURRENT_DESKTOP.
        const fs::path portals = m_dir.path() / "portals";
        fs::create_directories(portals);
        if (with_backend)
            testing::write_text_file(portals / "test.portal",
                                     std::string("[portal]\nDBusName=") + kStandinName +
                                         "\nInterfaces=org.freedesktop.impl.portal.GlobalShortcuts;\nUseIn=Test\n");
        const std::map<std::string, std::string> env = {{"DBUS_SESSION_BUS_ADDRESS", m_address},
                                                        {"XDG_DESKTOP_PORTAL_DIR", portals.string()},
                                                        {"XDG_CURRENT_DESKTOP", "Test"},
                                                        // It reads settings at start: the system's
                                                        // schemas (the test's data folders have none),
                                                        // and a store that keeps nothing.
                                                        {"GSETTINGS_SCHEMA_DIR", "/usr/share/glib-2.0/schemas"},
                                                        {"GSETTINGS_BACKEND", "memory"}};
        // The back end first: the front end offers only the interfaces whose back end it found at start.
        if (with_backend) {
            m_standin = std::make_unique<ChildProcess>(
                std::vector<std::string>{ZORALT_PORTAL_STANDIN_PATH},
                ChildProcess::Options{.env = env, .capture_output = false, .stderr_file = {}, .whole_tree = false});
            EXPECT_TRUE(eventually([&] { return has_owner(kStandinName); }));
        }
        // --replace lets it take the portal name even if something already owns it. Its errors go
        // to portal.log for the failure message below.
        m_portal = std::make_unique<ChildProcess>(
            std::vector<std::string>{kPortal, "--replace"},
            ChildProcess::Options{
                .env = env, .capture_output = false, .stderr_file = m_dir.path() / "portal.log", .whole_tree = false});
        if (!eventually([&] { return has_owner("org.freedesktop.portal.Desktop"); })) {
            std::ifstream log(m_dir.path() / "portal.log");
            ADD_FAILURE() << "the portal did not start:\n" << std::string(std::istreambuf_iterator<char>(log), {});
        }
    }
    // The connection closes first and the programs stop in the reverse of their start order.
    ~PortalSession() {
        if (m_connection) {
            g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
            g_object_unref(m_connection);
        }
        // The programs go before the bus they are on.
        m_portal.reset();
        m_standin.reset();
        m_bus_daemon.reset();
    }
    PortalSession(const PortalSession&) = delete;
    PortalSession& operator=(const PortalSession&) = delete;

    GDBusConnection* bus() const { return m_connection; }

    // A call to the stand-in's control interface.
    GVariant* standin(const char* method, GVariant* parameters = nullptr) {
        GError* error = nullptr;
        // The call is synchronous with a 5-second limit. The reply belongs to the caller, and a
        // failed call returns null after recording the error.
        GVariant* reply = g_dbus_connection_call_sync(m_connection, kStandinName, "/org/freedesktop/portal/desktop",
                                                      "org.zoralt.Test.Standin", method, parameters, nullptr,
                                                      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        if (!reply) ADD_FAILURE() << method << ": " << error->message;
        g_clear_error(&error);
        return reply;
    }

    // Each BindShortcuts the back end was asked: (session, preferred trigger).
    std::vector<std::pair<std::string, std::string>> binds() {
        std::vector<std::pair<std::string, std::string>> list;
        GVariant* reply = standin("Binds");
        if (!reply) return list;
        GVariantIter* iter = nullptr;
        // The &s strings point into the reply, so they are copied into the pairs before the reply
        // is released.
        g_variant_get(reply, "(a(ss))", &iter);
        const char* session = nullptr;
        const char* trigger = nullptr;
        while (g_variant_iter_next(iter, "(&s&s)", &session, &trigger)) list.emplace_back(session, trigger);
        g_variant_iter_free(iter);
        g_variant_unref(reply);
        return list;
    }

    std::vector<std::string> closed_sessions() {
        std::vector<std::string> list;
        GVariant* reply = standin("ClosedSessions");
        if (!reply) return list;
        GVariantIter* iter = nullptr;
        g_variant_get(reply, "(as)", &iter);
        const char* session = nullptr;
        while (g_variant_iter_next(iter, "&s", &session)) list.emplace_back(session);
        g_variant_iter_free(iter);
        g_variant_unref(reply);
        return list;
    }

    void emit(const char* member, const std::string& session, const char* id) {
        if (GVariant* reply = standin("Emit", g_variant_new("(sos)", member, session.c_str(), id)))
            g_variant_unref(reply);
    }

private:
    bool has_owner(const char* name) {
        // The bus daemon is asked whether the name is owned. Any error or a missing reply counts
        // as not owned.
        GVariant* reply = g_dbus_connection_call_sync(
            m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
        gboolean owned = FALSE;
        if (reply) {
            g_variant_get(reply, "(b)", &owned);
            g_variant_unref(reply);
        }
        return owned;
    }

    // Declared first, the folder is destroyed last, after the programs that use its socket and
    // files.
    testing::TempDir m_dir;
    std::unique_ptr<ChildProcess> m_bus_daemon;
    std::string m_address;
    GDBusConnection* m_connection = nullptr;
    std::unique_ptr<ChildProcess> m_standin;
    std::unique_ptr<ChildProcess> m_portal;
};

class PortalShortcutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kPortal)) << "scripts/setup.sh --test installs xdg-desktop-portal";
        m_portal = std::make_unique<PortalSession>(true);
        ASSERT_NE(m_portal->bus(), nullptr);
        // The shortcut runs on the private bus; each activation it reports adds one to m_toggles.
        m_shortcut = std::make_unique<PortalGlobalShortcut>(m_portal->bus());
        m_shortcut->on_activated([this] { ++m_toggles; });
    }
    void TearDown() override {
        // The shortcut goes before the session, so it is released while its bus connection is
        // still open.
        m_shortcut.reset();
        m_portal.reset();
    }

    // Registers `text` and waits until the desktop has answered.
    void bind(const std::string& text) {
        // Registration only starts the portal exchange. The answer arrives through the main
        // context, so the wait below spins it until there is either a trigger or a problem.
        ShortcutRegistrar registrar(*m_shortcut);
        ASSERT_TRUE(registrar.register_text(text));
        ASSERT_TRUE(spin_until([&] {
            const auto status = m_shortcut->status();
            return !status.trigger.empty() || !status.problem.empty();
        })) << "the portal never answered";
        ASSERT_EQ(m_shortcut->status().problem, "");
    }

    std::unique_ptr<PortalSession> m_portal;
    std::unique_ptr<PortalGlobalShortcut> m_shortcut;
    int m_toggles = 0;
};

TEST_F(PortalShortcutTest, BindsTheSettingsShortcutAndReportsTheTriggerTheDesktopChose) {
    // A portal older than the application registry takes the id as said, and binds as before.
    EXPECT_TRUE(PortalGlobalShortcut::register_app(m_portal->bus(), "app.kelvane.zoralt", 2s));
    // The user picks another key in the desktop's dialog.
    g_variant_unref(m_portal->standin("ChooseTrigger", g_variant_new("(s)", "Meta+Shift+Z")));
    bind("Alt+Space");

    const auto binds = m_portal->binds();
    ASSERT_EQ(binds.size(), 1u);
    // The preferred trigger sent to the desktop is "Alt+Space" rewritten in the portal's form.
    EXPECT_EQ(binds[0].second, "ALT+space");
    const ShortcutStatus status = m_shortcut->status();
    EXPECT_EQ(status.way, ShortcutStatus::Way::Portal);
    EXPECT_EQ(status.trigger, "Meta+Shift+Z");

    // Changed later in the desktop's settings: the new trigger is the one in force.
    g_variant_unref(
        m_portal->standin("ChangeTrigger", g_variant_new("(os)", binds[0].first.c_str(), "Ctrl+Alt+Space")));
    EXPECT_TRUE(spin_until([&] { return m_shortcut->status().trigger == "Ctrl+Alt+Space"; }));
}

TEST_F(PortalShortcutTest, TogglesOnceForEachActivationOfOurShortcutAndNeverOnRelease) {
    bind("Alt+Space");
    const std::string session = m_portal->binds().at(0).first;

    // A release of our shortcut and a press of another id are sent first. Neither may toggle.
    m_portal->emit("Deactivated", session, "toggle");
    m_portal->emit("Activated", session, "another-shortcut");
    m_portal->emit("Activated", session, "toggle");
    // Signals arrive in the order sent: once the last one has toggled, the others have been seen.
    ASSERT_TRUE(spin_until([&] { return m_toggles >= 1; }));
    EXPECT_EQ(m_toggles, 1);

    m_portal->emit("Deactivated", session, "toggle");
    m_portal->emit("Activated", session, "toggle");
    ASSERT_TRUE(spin_until([&] { return m_toggles >= 2; }));
    EXPECT_EQ(m_toggles, 2);
}

TEST_F(PortalShortcutTest, AChangedShortcutIsBoundAgainInANewSession) {
    bind("Alt+Space");
    const std::string first = m_portal->binds().at(0).first;
    // Binding a second text opens a new session; the first session's path is kept to check that it
    // gets closed.
    bind("Control+Shift+K");

    const auto binds = m_portal->binds();
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_NE(binds[1].first, first);
    EXPECT_EQ(binds[1].second, "CTRL+SHIFT+k");
    EXPECT_EQ(m_shortcut->status().trigger, "CTRL+SHIFT+k");
    // The old session is closed, so its shortcut no longer reaches us.
    EXPECT_TRUE(spin_until([&] { return m_portal->closed_sessions() == std::vector<std::string>{first}; }));

    m_portal->emit("Activated", binds[1].first, "toggle");
    ASSERT_TRUE(spin_until([&] { return m_toggles == 1; }));
}

TEST(ShortcutWay, TakesTheFirstWayTheSessionOffers) {
    using enum ShortcutStatus::Way;
    struct Case {
        const char* what;
        SessionKind session;
        bool portal;
        bool gnome_schemas;
        ShortcutStatus::Way expected;
        bool portal_asked;
    };
    const std::vector<Case> cases = {
        {"X11 session", {.wayland = false, .gnome = true}, true, true, Grab, false},
        {"Wayland with the portal", {.wayland = true, .gnome = true}, true, true, Portal, true},
        {"GNOME on Wayland without it", {.wayland = true, .gnome = true}, false, true, GnomeKeybinding, true},
        {"GNOME without its schemas", {.wayland = true, .gnome = true}, false, false, GrabX11Only, true},
        {"another Wayland desktop", {.wayland = true, .gnome = false}, false, true, GrabX11Only, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool portal_asked = false;
        const auto way = choose_shortcut_way(
            c.session, [&] { return portal_asked = true, c.portal; }, [&] { return c.gnome_schemas; });
        EXPECT_EQ(way, c.expected);
        EXPECT_EQ(portal_asked, c.portal_asked);
    }
}

TEST(ShortcutWay, ReadsTheSessionFromItsVariables) {
    struct Case {
        const char* wayland_display;
        const char* session_type;
        const char* desktop;
        bool wayland;
        bool gnome;
    };
    const std::vector<Case> cases = {
        {"wayland-1", "", "sway", true, false}, {"", "wayland", "ubuntu:GNOME", true, true},
        {"", "x11", "GNOME", false, true},      {"", "tty", "KDE", false, false},
        {"", "", "X-Gnome-Like", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.wayland_display) + "|" + c.session_type + "|" + c.desktop);
        testing::ScopedEnv display("WAYLAND_DISPLAY",
                                   *c.wayland_display ? std::optional<std::string>(c.wayland_display) : std::nullopt);
        testing::ScopedEnv type("XDG_SESSION_TYPE", c.session_type);
        testing::ScopedEnv desktop("XDG_CURRENT_DESKTOP", c.desktop);
        const SessionKind kind = read_session_kind();
        EXPECT_EQ(kind.wayland, c.wayland);
        EXPECT_EQ(kind.gnome, c.gnome);
    }
}

// The real front end decides what it offers: the chooser asks it, not a list of desktops.
TEST(ShortcutWay, AsksThePortalWhetherItOffersGlobalShortcuts) {
    ASSERT_TRUE(fs::exists(kPortal)) << "scripts/setup.sh --test installs xdg-desktop-portal";
    const SessionKind wayland_elsewhere{.wayland = true, .gnome = false};
    for (const bool with_backend : {true, false}) {
        SCOPED_TRACE(with_backend ? "with a back end" : "without one");
        PortalSession portal(with_backend);
        // probe succeeds only when the front end found a back end offering GlobalShortcuts.
        // Without one, a non-GNOME Wayland session falls back to GrabX11Only.
        const auto version = PortalGlobalShortcut::probe(portal.bus(), 2s);
        EXPECT_EQ(version.ok(), with_backend);
        const auto way = choose_shortcut_way(
            wayland_elsewhere, [&] { return version.ok(); }, [] { return false; });
        EXPECT_EQ(way, with_backend ? ShortcutStatus::Way::Portal : ShortcutStatus::Way::GrabX11Only);
    }
}

}  // namespace
}  // namespace zoralt
