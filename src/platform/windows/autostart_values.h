// The values Windows keeps for a program that starts at login, as pure rules: the registry
// facility writes and reads them, and they are tested on every system.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace zoralt {

/// Under HKEY_CURRENT_USER: the Run key and the start-up manager's approval key. The value name
/// in both is the product name.
inline constexpr std::string_view kRunKey = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Run)";
inline constexpr std::string_view kStartupApprovedKey =
    R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run)";

/// The Run value's command line: the executable's full path in quotation marks, then
/// " --autostart". Quoted so that a path with spaces ("C:\Program Files\...") cannot be read as
/// a shorter program path followed by arguments.
std::string autostart_command_line(std::string_view executable);

/// The approval value that marks the entry as allowed: 2 followed by eleven zero bytes.
std::array<std::byte, 12> startup_approved_allowed();

/// Whether an approval value allows the entry: its last 8 bytes are all zero (the start-up manager
/// writes the time it was switched off there), or it is shorter than 8 bytes.
bool startup_approved_allows(std::span<const std::byte> value);

}  // namespace zoralt
