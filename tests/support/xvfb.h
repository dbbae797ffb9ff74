// A private X server for tests that need a display.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/result.h"

namespace zoralt::testing {

/// An Xvfb child process on a display number the server picks itself (-displayfd), so it never
/// collides with displays already in use. Stopped and reaped on destruction.
class Xvfb {
public:
    /// Starts the server and waits until it has announced its display. Fails when Xvfb is not
    /// installed (see installed()), cannot be started, or says nothing within `timeout`.
    static Result<std::unique_ptr<Xvfb>> start(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    /// Whether an Xvfb executable is on PATH.
    static bool installed();

    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    /// ":N", for XOpenDisplay or DISPLAY.
    std::string display_name() const { return ":" + std::to_string(m_display_number); }

private:
    Xvfb(pid_t pid, int display_number) : m_pid(pid), m_display_number(display_number) {}

    pid_t m_pid;
    int m_display_number;
};

/// True when ZORALT_REQUIRE_X11=1: a missing Xvfb is then a failure rather than a skip.
bool x11_required();

/// A fixture with one private server per test. Skips the test when Xvfb is not installed (fails
/// instead when x11_required()), fails it when the server does not start.
class XvfbTest : public ::testing::Test {
protected:
    void SetUp() override;

    const Xvfb& xvfb() const { return *m_xvfb; }

private:
    std::unique_ptr<Xvfb> m_xvfb;
};

}  // namespace zoralt::testing
