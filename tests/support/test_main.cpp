// The main of every test program. On Linux, before any test runs, HOME and the XDG folders point
// into the build tree and no display or session bus is reachable, so nothing can touch the real
// user's files or desktop even where a test forgets to set up its own temporary folders. On
// Windows the tests run in a Wine session of their own (scripts/windows/wine-session), whose
// prefix and home are already the build tree's.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_paths.h"

namespace {

void keep_away_from_the_user() {
    const std::filesystem::path home = ZORALT_TEST_HOME;
    const std::pair<const char*, std::filesystem::path> folders[] = {
        {"HOME", home},
        {"XDG_CONFIG_HOME", home / ".config"},
        {"XDG_DATA_HOME", home / ".local/share"},
        {"XDG_CACHE_HOME", home / ".cache"},
        {"XDG_DATA_DIRS", home / ".local/system-share"},
        {"XDG_RUNTIME_DIR", home / "run"},
    };
    for (const auto& [name, folder] : folders) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        ::setenv(name, folder.c_str(), 1);
    }
    // A desktop of the tests' own, so that entries shown only in some desktops are judged the
    // same in every session (GIO reads it once per process).
    ::setenv("XDG_CURRENT_DESKTOP", ZORALT_TEST_DESKTOPS, 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifndef _WIN32
    keep_away_from_the_user();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
