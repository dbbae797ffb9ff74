// A private headless Wayland session (sway, with XWayland) for tests of native Wayland behaviour:
// the clipboard, shortcuts and focus as a Wayland desktop has them.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/result.h"
#include "support/temp_home.h"

namespace zoralt::testing {

/// A headless sway of the test's own, with its runtime folder, config and log in a temporary
/// folder. sway refuses to run as root, so a test run as root starts it as the user "nobody" in a
/// folder that user owns; clients run as root still connect (root passes the socket's checks).
/// Its seat has one keyboard for the whole session, as a desktop has (tests/support/wayland_keys.cpp),
/// which press() presses keys on: a keyboard that came for each press would make the compositor
/// hand the keyboard focus back to a window each time.
/// Stopped and reaped on destruction, with the XWayland server it started.
class SwaySession {
public:
    struct Options {
        /// Lines added to the session's config (bindings, window rules, `exec` lines).
        std::string extra_config;
        /// Whether the session has an XWayland server for X11 programs.
        bool xwayland = true;
        std::chrono::milliseconds timeout{20'000};
    };

    /// Starts sway and waits until it has run its config: its Wayland socket, IPC socket and
    /// X display are then all up. Fails when sway is not installed, exits, or is not up in time;
    /// the message then carries its log.
    static Result<std::unique_ptr<SwaySession>> start(Options options);
    static Result<std::unique_ptr<SwaySession>> start() { return start(Options{}); }

    /// Whether sway is on PATH.
    static bool installed();

    /// `command` run as the session's user: nobody when the tests run as root, else as it is.
    static std::vector<std::string> as_session_user(std::vector<std::string> command);

    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    /// What a client of this session needs: WAYLAND_DISPLAY, XDG_RUNTIME_DIR, SWAYSOCK, and
    /// DISPLAY for XWayland (empty without it).
    const std::map<std::string, std::string>& client_env() const { return m_client_env; }
    /// How ChildProcess runs a program as a client of this session; its standard error in `log`.
    ChildProcess::Options client_options(std::optional<std::filesystem::path> log = std::nullopt) const {
        return {.env = m_client_env, .capture_output = false, .stderr_file = std::move(log)};
    }
    std::string wayland_display() const { return m_client_env.at("WAYLAND_DISPLAY"); }
    std::filesystem::path runtime_dir() const { return m_client_env.at("XDG_RUNTIME_DIR"); }
    std::string x_display() const { return m_client_env.at("DISPLAY"); }

    /// The session's own folder, where a test may put files for its clients.
    const std::filesystem::path& folder() const { return m_dir.path(); }

    /// Presses `combinations` ("alt+space Escape") on the seat's own keyboard and returns once
    /// the compositor has received them. Main thread of the test.
    Status press(const std::string& combinations) const;

    /// Runs `swaymsg` with `arguments` against this session: its output, or nothing when it failed.
    std::optional<std::string> swaymsg(const std::vector<std::string>& arguments) const;

    /// The sway log so far, for failure messages.
    std::string log() const;

private:
    SwaySession() = default;

    TempDir m_dir;
    std::map<std::string, std::string> m_client_env;
    std::unique_ptr<ChildProcess> m_sway;
};

/// While it lives, this process's WAYLAND_DISPLAY, XDG_RUNTIME_DIR, SWAYSOCK and DISPLAY are the
/// session's, for code under test that connects by the environment as a program does.
class SessionEnvironment {
public:
    explicit SessionEnvironment(const SwaySession& session);

private:
    std::vector<std::unique_ptr<ScopedEnv>> m_variables;
};

/// A fixture with one private sway per test. Skips the test when sway is not installed (fails
/// instead when ZORALT_REQUIRE_X11=1, as in CI), fails it when sway does not start.
class SwaySessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    /// The session a fixture asks for; the default one unless overridden.
    virtual SwaySession::Options session_options() const { return {}; }

    const SwaySession& sway() const { return *m_sway; }
    /// Ends the session before the test does, for tests of a compositor going away.
    void stop_session() { m_sway.reset(); }

private:
    std::unique_ptr<SwaySession> m_sway;
};

}  // namespace zoralt::testing
