// The process rules of a Windows host: its snapshot's system entries and the taskkill command
// lines that back up its kills.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/program_starter.h"

namespace zoralt {

/// The names a Windows snapshot gives its two system entries, "System" and "System Idle
/// Process" (compared exactly); a Windows process table marks those entries `system`.
bool is_windows_system_process_name(std::string_view name);

/// taskkill /F /PID <pid>: a Windows host's fallback for a process its snapshot did not list.
ProgramCall taskkill_by_pid(std::uint32_t pid);

/// taskkill /F /IM <image>: the key, with ".exe" appended unless it already ends with it.
ProgramCall taskkill_by_image(std::string_view key);

}  // namespace zoralt
