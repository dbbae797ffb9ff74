/*
 * Locates the launcher and its command-line companion beside the running program, and assembles
 * the Linux implementation of each platform facility into one Platform value for the backend. The
 * desktop-entry catalogue is not scanned here. A callable is stored instead, carrying roots that
 * are read now, and is run later on the scan thread.
 */
#include "platform/linux/linux_platform.h"

#include "platform/linux/desktop_autostart.h"
#include "platform/linux/desktop_catalogue.h"
#include "platform/linux/gio_opener.h"
#include "platform/linux/linux_power_plan.h"
#include "platform/linux/posix_program_starter.h"
#include "platform/linux/proc_process_table.h"
#include "platform/linux/xdg_trash.h"
#include "platform/linux/xdg_user_folders.h"

namespace zoralt {

std::filesystem::path launcher_executable() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    // When /proc/self/exe cannot be read, the bare name is returned in place of a path in the
    // program's folder. Callers then get a name with no folder, and companion_executable() becomes
    // "zoralt-call" on its own as well.
    if (error) return "zoralt";
    return self.parent_path() / "zoralt";
}

std::filesystem::path companion_executable() { return launcher_executable().parent_path() / "zoralt-call"; }

Platform make_linux_platform(std::unique_ptr<GlobalShortcut> shortcut) {
    Platform platform;
    platform.folders = std::make_unique<XdgUserFolders>();
    platform.shortcut = std::move(shortcut);
    platform.autostart = std::make_unique<DesktopAutostart>(launcher_executable());
    platform.opener = std::make_unique<GioOpener>();
    // The roots are read here, on the starting thread: the scan thread never reads the environment.
    platform.catalogue_scan = [roots = desktop_catalogue_roots()] { return scan_desktop_catalogue(roots); };
    platform.processes = std::make_unique<ProcProcessTable>();
    platform.programs = std::make_unique<PosixProgramStarter>();
    platform.trash = std::make_unique<XdgTrash>();
    platform.system_tools = linux_system_tools();
    return platform;
}

}  // namespace zoralt
