// The values Windows keeps for a program started at login, as the registry facility writes and
// judges them.
#include <gtest/gtest.h>

#include <vector>

#include "platform/windows/autostart_values.h"

namespace zoralt {
namespace {

std::vector<std::byte> bytes(std::initializer_list<int> values) {
    std::vector<std::byte> out;
    for (int v : values) out.push_back(static_cast<std::byte>(v));
    return out;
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
