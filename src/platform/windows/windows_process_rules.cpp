/*
 * Windows process naming rules and taskkill command lines, kept as plain data.
 */
#include "platform/windows/windows_process_rules.h"

#include <string>

namespace zoralt {
namespace {

constexpr std::string_view kExe = ".exe";

}  // namespace

bool is_windows_system_process_name(std::string_view name) { return name == "System" || name == "System Idle Process"; }

ProgramCall taskkill_by_pid(std::uint32_t pid) { return {"taskkill", {"/F", "/PID", std::to_string(pid)}}; }

ProgramCall taskkill_by_image(std::string_view key) {
    std::string image(key);
    // "notepad" gives "notepad.exe"; "notepad.exe" is kept as it is.
    if (!image.ends_with(kExe)) image.append(kExe);
    return {"taskkill", {"/F", "/IM", std::move(image)}};
}

}  // namespace zoralt
