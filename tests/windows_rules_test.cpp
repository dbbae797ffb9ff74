// Windows rules that are plain text and bytes: the command lines programs are started with, and
// the values Windows keeps for a program started at login.
#include <gtest/gtest.h>

#include <vector>

#include "platform/windows/autostart_values.h"
#include "platform/windows/command_line.h"

namespace zoralt {
namespace {

std::vector<std::byte> bytes(std::initializer_list<int> values) {
    std::vector<std::byte> out;
    for (int v : values) out.push_back(static_cast<std::byte>(v));
    return out;
}

TEST(WindowsCommandLine, QuotesOnlyWhatTheSplitWouldOtherwiseChange) {
    const std::pair<std::string, std::string> cases[] = {
        {"/F", "/F"},
        {"notepad.exe", "notepad.exe"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\a b\\", "\"C:\\a b\\\\\""},  // a trailing backslash before the closing quote is doubled
        {"C:\\folder\\", "C:\\folder\\"},  // unquoted, backslashes stay as they are
        {"a\\\"b", "\"a\\\\\\\"b\""},      // a backslash before a quote: both escaped
        {"/select,\"C:\\x\"", "\"/select,\\\"C:\\x\\\"\""},
    };
    for (const auto& [argument, quoted] : cases) EXPECT_EQ(quote_windows_argument(argument), quoted) << argument;
    EXPECT_EQ(windows_command_line("taskkill", {"/F", "/IM", "my app.exe"}), "taskkill /F /IM \"my app.exe\"");
}

TEST(WindowsCommandLine, ExplorerGetsItsSelectArgumentAsWritten) {
    EXPECT_EQ(explorer_command_line({"/select,\"C:\\Users\\me\\a b, c.txt\""}),
              "explorer /select,\"C:\\Users\\me\\a b, c.txt\"");
    EXPECT_EQ(explorer_command_line({"C:\\Users\\me\\My Folder"}), "explorer \"C:\\Users\\me\\My Folder\"");
    EXPECT_EQ(explorer_command_line({"shell:AppsFolder\\Microsoft.WindowsCalculator_8wekyb3d8bbwe!App"}),
              "explorer shell:AppsFolder\\Microsoft.WindowsCalculator_8wekyb3d8bbwe!App");
}

TEST(AutostartValues, TheCommandLineQuotesThePath) {
    EXPECT_EQ(autostart_command_line("C:\\Program Files\\Zoralt\\zoralt.exe"),
              "\"C:\\Program Files\\Zoralt\\zoralt.exe\" --autostart");
}

TEST(AutostartValues, TheStartupManagersTimeStampSwitchesTheEntryOff) {
    const auto allowed = startup_approved_allowed();
    EXPECT_EQ(std::vector<std::byte>(allowed.begin(), allowed.end()), bytes({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const struct {
        std::vector<std::byte> value;
        bool allows;
    } cases[] = {
        {bytes({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), true},
        {bytes({3, 0, 0, 0, 0x10, 0x4F, 0x2B, 0x91, 0x5A, 0x6C, 0xDA, 0x01}), false},  // switched off at a time
        {bytes({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), true},  // only the last eight bytes count
        {bytes({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), false},
        {bytes({9, 9, 9, 9, 9, 9, 9}), true},  // shorter than eight bytes
        {bytes({}), true},
        {bytes({0, 0, 0, 0, 0, 0, 0, 0}), true},
    };
    for (const auto& [value, allows] : cases) EXPECT_EQ(startup_approved_allows(value), allows) << value.size();
}

}  // namespace
}  // namespace zoralt
