// The Linux desktop's facilities assembled for the backend.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/global_shortcut.h"
#include "platform/platform.h"

namespace zoralt {

/// XDG folders, the GIO opener, the autostart entry for the launcher next to this program, the
/// /proc process table, the POSIX program starter, the XDG trash, the desktop-entry catalogue
/// scan, and the given shortcut facility.
Platform make_linux_platform(std::unique_ptr<GlobalShortcut> shortcut);

/// The launcher executable: "zoralt" in the folder of the running program.
std::filesystem::path launcher_executable();

/// The command-line companion: "zoralt-call" beside the launcher.
std::filesystem::path companion_executable();

}  // namespace zoralt
