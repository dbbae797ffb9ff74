// The Windows facilities assembled for the backend.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/global_shortcut.h"
#include "platform/platform.h"

namespace zoralt {

/// Known folders, the shell opener, the Run-key autostart for the launcher beside this program,
/// the Toolhelp process table, CreateProcessW, the recycle bin, the Start Menu and start-apps
/// catalogue, the Windows power plans with taskkill, and the given shortcut facility. No save
/// dialog: the host that has a window adds it.
Platform make_windows_platform(std::unique_ptr<GlobalShortcut> shortcut);

/// The launcher executable: "zoralt.exe" in the folder of the running program.
std::filesystem::path launcher_executable();

}  // namespace zoralt
