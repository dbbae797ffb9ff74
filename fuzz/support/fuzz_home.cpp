/*
 * Makes one temporary home per fuzzing process on first use, points HOME and the XDG folders into
 * it, cuts off the display and session bus, and removes it at normal exit; require turns a broken
 * property into an abort.
 */
#include "support/fuzz_home.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace zoralt::fuzzing {
namespace {

std::filesystem::path make_home() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zoralt-fuzz-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so on success pattern holds the new folder's path; an
    // empty TMPDIR counts as unset.
    if (!::mkdtemp(pattern.data())) {
        std::perror("fuzz_home: mkdtemp");
        std::abort();
    }
    const std::filesystem::path home(pattern);
    const auto point = [&](const char* name, const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        ::setenv(name, folder.c_str(), 1);
    };
    point("HOME", home);
    point("XDG_CONFIG_HOME", home / ".config");
    point("XDG_DATA_HOME", home / ".local/share");
    point("XDG_CACHE_HOME", home / ".cache");
    point("XDG_DATA_DIRS", home / ".local/system-share");
    point("XDG_RUNTIME_DIR", home / "run");
    // The XDG base-directory rules want the runtime folder usable only by its owner, mode 0700.
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    return home;
}

}  // namespace

const std::filesystem::path& fuzz_home() {
    static const std::filesystem::path home = [] {
        auto made = make_home();
        // The handler reaches the folder through fuzz_home(), which by then returns the finished
        // static instead of making another.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(fuzz_home(), ignored);
        });
        return made;
    }();
    return home;
}

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

}  // namespace zoralt::fuzzing
