/*
 * Assembles the Windows Platform from its facility objects. The catalogue scan is a closure that
 * captures the roots read from the environment at assembly time. When it runs, it starts the
 * start-apps query with a 60-second limit and passes the output on only when PowerShell exited
 * with 0.
 */
#include "platform/windows/windows_platform.h"

#include <windows.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>

#include "platform/windows/known_folders.h"
#include "platform/windows/recycle_bin.h"
#include "platform/windows/registry_autostart.h"
#include "platform/windows/shell_opener.h"
#include "platform/windows/toolhelp_process_table.h"
#include "platform/windows/win32_program_starter.h"
#include "platform/windows/win32_text.h"
#include "platform/windows/windows_catalogue.h"
#include "platform/windows/windows_power_plan.h"

namespace zoralt {

namespace {

// PowerShell's start can take seconds on a cold machine; a query that hangs is given up.
constexpr auto kStartAppsLimit = std::chrono::seconds(60);

// A folder named by an environment variable; nothing when unset or empty.
std::optional<std::filesystem::path> folder_from_environment(const wchar_t* name) {
    // 32768 wide characters hold the longest value an environment variable can have.
    std::array<wchar_t, 32768> value{};
    const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    // A length not below the buffer size is the size needed, so a value that did not fit counts as
    // unset.
    if (length == 0 || length >= value.size()) return std::nullopt;
    return std::filesystem::path(std::wstring(value.data(), length));
}

}  // namespace

std::filesystem::path launcher_executable() {
    std::array<wchar_t, 32768> self{};
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    // When its own path cannot be read, the bare file name is returned.
    if (length == 0 || length >= self.size()) return L"zoralt.exe";
    return std::filesystem::path(std::wstring(self.data(), length)).parent_path() / L"zoralt.exe";
}

Platform make_windows_platform(std::unique_ptr<GlobalShortcut> shortcut) {
    Platform platform;
    platform.folders = std::make_unique<KnownFolders>();
    platform.shortcut = std::move(shortcut);
    platform.autostart = std::make_unique<RegistryAutostart>(launcher_executable());
    platform.opener = std::make_unique<ShellOpener>();
    // The roots are read here, on the starting thread: the scan thread never reads the environment.
    platform.catalogue_scan = [roots = windows_catalogue_roots(folder_from_environment(L"APPDATA"),
                                                               folder_from_environment(L"ProgramData"),
                                                               known_desktop_folder())] {
        Win32ProgramStarter starter;
        std::optional<std::string> start_apps;
        // A failed start, a timeout or a nonzero exit all leave start_apps empty, so only file
        // applications are listed.
        if (auto ran = starter.run(start_apps_query(), kStartAppsLimit); ran && ran->exit_code == 0) {
            start_apps = std::move(ran->output);
        }
        return windows_catalogue(roots, start_apps);
    };
    platform.processes = std::make_unique<ToolhelpProcessTable>();
    platform.programs = std::make_unique<Win32ProgramStarter>();
    platform.trash = std::make_unique<RecycleBin>();
    platform.system_tools = windows_system_tools();
    return platform;
}

}  // namespace zoralt
