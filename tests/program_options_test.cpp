// The options that every installed program answers on its own: --help and --version print and end
// with 0 without a display (the test main has unset DISPLAY and WAYLAND_DISPLAY), before the
// launcher looks for its data folder, its single instance or the toolkit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "support/child_process.h"
#include "support/temp_home.h"
#include "support/test_paths.h"

namespace zoralt {
namespace {

using testing::TempHome;

std::set<std::filesystem::path> everything_under(const std::filesystem::path& folder) {
    std::set<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) found.insert(entry.path());
    return found;
}

TEST(ProgramOptions, HelpAndVersionPrintAndEndWithoutADisplay) {
    ASSERT_EQ(std::getenv("DISPLAY"), nullptr);
    TempHome home;
    const auto before = everything_under(home.home());

    struct Case {
        std::vector<std::string> argv;
        std::string output;  // the whole output, or its first line when `whole` is false
        bool whole;
    };
    const Case cases[] = {
        {{ZORALT_EXECUTABLE_PATH, "--version"}, "zoralt " ZORALT_VERSION "\n", true},
        {{ZORALT_CALL_PATH, "--version"}, "zoralt-call " ZORALT_VERSION "\n", true},
        // Anywhere on the launcher's command line, as its other options are.
        {{ZORALT_EXECUTABLE_PATH, "--autostart", "--version"}, "zoralt " ZORALT_VERSION "\n", true},
        {{ZORALT_EXECUTABLE_PATH, "--help"}, "usage: zoralt [--autostart | --minimized] [--automation]", false},
        {{ZORALT_CALL_PATH, "--help"}, "usage: zoralt-call <command> ['<json args>']", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argv.back());
        const auto run = testing::run_program(c.argv);
        EXPECT_EQ(run.code, 0) << c.argv.front();
        if (c.whole) {
            EXPECT_EQ(run.out, c.output) << c.argv.front();
        } else {
            EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.output) << c.argv.front();
        }
    }
    // Nothing was started: no data folder, settings, history or instance socket was made.
    EXPECT_EQ(everything_under(home.home()), before);
}

// Any other option is still a usage error for zoralt-call: the usage on standard error, nothing
// on standard output, exit 2.
TEST(ProgramOptions, ZoraltCallRefusesOtherOptions) {
    TempHome home;
    for (const char* option : {"--bogus", "-h"}) {
        const auto run = testing::run_program({ZORALT_CALL_PATH, option});
        EXPECT_EQ(run.code, 2) << option;
        EXPECT_EQ(run.out, "") << option;
    }
}

}  // namespace
}  // namespace zoralt
