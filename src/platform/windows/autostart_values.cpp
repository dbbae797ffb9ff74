/*
 * Builds the text and bytes Windows keeps for a program that starts at login, and reads an
 * approval value back, without touching the registry itself.
 */
#include "platform/windows/autostart_values.h"

#include <algorithm>

namespace zoralt {

std::string autostart_command_line(std::string_view executable) {
    return "\"" + std::string(executable) + "\" --autostart";
}

std::array<std::byte, 12> startup_approved_allowed() {
    std::array<std::byte, 12> value{};
    value[0] = std::byte{2};
    return value;
}

bool startup_approved_allows(std::span<const std::byte> value) {
    // A value under 8 bytes has no tail to hold a switch-off time, so it counts as allowed.
    if (value.size() < 8) return true;
    const auto tail = value.last(8);
    return std::all_of(tail.begin(), tail.end(), [](std::byte b) { return b == std::byte{0}; });
}

}  // namespace zoralt
