// Zoralt-<version>-setup.exe as a user runs it, silently, in the Wine session's prefix: what the
// install puts in place, the installed zoralt-call.exe, and what the uninstaller removes and keeps.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/autostart_values.h"
#include "platform/windows/command_line.h"
#include "platform/windows/known_folders.h"
#include "platform/windows/win32_program_starter.h"
#include "platform/windows/win32_text.h"
#include "support/eventually.h"

namespace zoralt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::eventually;

constexpr const wchar_t* kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zoralt";

fs::path build_folder() {
    std::array<wchar_t, MAX_PATH> self{};
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    // tests/windows/<this program>
    return fs::path(std::wstring(self.data(), length)).parent_path().parent_path().parent_path();
}

fs::path known_folder(REFKNOWNFOLDERID id) {
    PWSTR folder = nullptr;
    if (FAILED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder))) {
        CoTaskMemFree(folder);
        ADD_FAILURE() << "no known folder";
        return {};
    }
    fs::path path(folder);
    CoTaskMemFree(folder);
    return path;
}

fs::path setup_program() { return build_folder() / to_wide("Zoralt-" ZORALT_VERSION "-setup.exe"); }
fs::path install_folder() { return known_folder(FOLDERID_LocalAppData) / L"Programs" / L"Zoralt"; }
fs::path start_menu_shortcut() { return known_folder(FOLDERID_Programs) / L"Zoralt.lnk"; }
// The user's data: the settings, history and snippets, and the web view's profile.
fs::path roaming_data_folder() { return KnownFolders().data_folder().value(); }
fs::path web_view_data_folder() { return web_view_profile_folder().value(); }

// Runs `program` and waits for it to end: its exit code, or nothing when it did not end within two
// minutes (it is then ended). NSIS's silent setup returns once it is done. `unquoted_tail` ends the
// command line as it is: NSIS reads its "_?=<folder>" to the end of the line, quotes and all.
std::optional<DWORD> run_to_end(const fs::path& program, const std::vector<std::string>& arguments,
                                const std::wstring& unquoted_tail = {}) {
    std::wstring command = to_wide(windows_command_line(from_wide(program.wstring()), arguments));
    if (!unquoted_tail.empty()) command += L" " + unquoted_tail;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        ADD_FAILURE() << "could not start " << from_wide(program.wstring()) << ": " << last_win32_error_text();
        return std::nullopt;
    }
    std::optional<DWORD> code;
    if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) {
        DWORD exit_code = 0;
        GetExitCodeProcess(process.hProcess, &exit_code);
        code = exit_code;
    } else {
        TerminateProcess(process.hProcess, 9);
        WaitForSingleObject(process.hProcess, 10000);
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return code;
}

std::optional<std::wstring> registry_text(const std::wstring& key, const wchar_t* name) {
    std::array<wchar_t, 1024> value{};
    DWORD size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value.data(), &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(value.data());
}

std::optional<DWORD> registry_number(const std::wstring& key, const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

bool registry_value_exists(std::string_view key, const wchar_t* name) {
    return RegGetValueW(HKEY_CURRENT_USER, to_wide(key).c_str(), name, RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

bool uninstall_entry_exists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// The program a shell link starts, read back through the shell.
std::optional<fs::path> shortcut_target(const fs::path& link) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::optional<fs::path> target;
    IShellLinkW* shell_link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&shell_link)))) {
        IPersistFile* file = nullptr;
        if (SUCCEEDED(shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            std::array<wchar_t, MAX_PATH> path{};
            if (SUCCEEDED(file->Load(link.c_str(), STGM_READ)) &&
                SUCCEEDED(shell_link->GetPath(path.data(), static_cast<int>(path.size()), nullptr, 0))) {
                target = fs::path(path.data());
            }
            file->Release();
        }
        shell_link->Release();
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return target;
}

// The launcher's autostart as the launcher writes it: the Run value and its StartupApproved twin.
void put_autostart_values() {
    const std::wstring command = L"\"" + (install_folder() / L"zoralt.exe").wstring() + L"\" --autostart";
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, to_wide(kRunKey).c_str(), L"Zoralt", REG_SZ, command.c_str(),
                              static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    const std::array<BYTE, 12> enabled{2};
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, to_wide(kStartupApprovedKey).c_str(), L"Zoralt", REG_BINARY,
                              enabled.data(), static_cast<DWORD>(enabled.size())),
              ERROR_SUCCESS);
}

// A file in each of the user's data folders.
std::vector<fs::path> put_user_data() {
    std::vector<fs::path> files{roaming_data_folder() / L"installer-test-snippets.json",
                                web_view_data_folder() / L"installer-test-profile.txt"};
    for (const auto& file : files) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "the user's own";
    }
    return files;
}

// Whatever an install, an uninstall or the test itself leaves in the session's prefix, removed when
// the test ends, passed or not.
class Leftovers {
public:
    ~Leftovers() {
        std::error_code ignored;
        fs::remove_all(install_folder(), ignored);
        fs::remove(install_folder().parent_path(), ignored);  // Programs, when the install made it
        fs::remove(start_menu_shortcut(), ignored);
        RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, to_wide(kRunKey).c_str(), L"Zoralt");
        RegDeleteKeyValueW(HKEY_CURRENT_USER, to_wide(kStartupApprovedKey).c_str(), L"Zoralt");
        fs::remove(roaming_data_folder() / L"installer-test-snippets.json", ignored);
        fs::remove(web_view_data_folder() / L"installer-test-profile.txt", ignored);
        fs::remove(web_view_data_folder(), ignored);  // only when the test's file was all it held
    }
};

void install() {
    ASSERT_FALSE(fs::exists(install_folder())) << "left by an earlier run";
    ASSERT_EQ(run_to_end(setup_program(), {"/S"}), 0u);
}

// The uninstaller as the user starts it: it runs a copy of itself from the temporary folder and
// ends at once, so the end of the uninstall is the install folder's going, its last step.
void uninstall(const std::vector<std::string>& arguments) {
    ASSERT_EQ(run_to_end(install_folder() / L"Uninstall.exe", arguments), 0u);
    ASSERT_TRUE(eventually([] { return !fs::exists(install_folder()); }, 60s)) << "the install folder stays";
}

TEST(WindowsInstaller, InstallsForTheUserAndTheUninstallerRemovesAllButTheUsersData) {
    Leftovers leftovers;
    ASSERT_NO_FATAL_FAILURE(install());

    const fs::path folder = install_folder();
    for (const wchar_t* program : {L"zoralt.exe", L"zoralt-call.exe", L"Uninstall.exe"}) {
        EXPECT_TRUE(fs::is_regular_file(folder / program)) << from_wide(program);
    }
    const auto target = shortcut_target(start_menu_shortcut());
    ASSERT_TRUE(target.has_value()) << "no Start Menu shortcut";
    EXPECT_TRUE(fs::equivalent(*target, folder / L"zoralt.exe")) << from_wide(target->wstring());

    const std::wstring folder_text = folder.wstring();
    EXPECT_EQ(registry_text(kUninstallKey, L"DisplayName"), L"Zoralt");
    EXPECT_EQ(registry_text(kUninstallKey, L"DisplayVersion"), to_wide(ZORALT_VERSION));
    EXPECT_EQ(registry_text(kUninstallKey, L"Publisher"), L"Zoralt maintainers");
    EXPECT_EQ(registry_text(kUninstallKey, L"UninstallString"), L"\"" + folder_text + L"\\Uninstall.exe\"");
    EXPECT_EQ(registry_text(kUninstallKey, L"InstallLocation"), folder_text);
    EXPECT_EQ(registry_text(kUninstallKey, L"DisplayIcon"), folder_text + L"\\zoralt.exe,0");
    EXPECT_EQ(registry_number(kUninstallKey, L"NoModify"), 1u);
    EXPECT_EQ(registry_number(kUninstallKey, L"NoRepair"), 1u);

    // The installed companion answers, with nothing beside it but what the installer put there.
    const auto version =
        Win32ProgramStarter().run({from_wide((folder / L"zoralt-call.exe").wstring()), {"get_app_version"}}, 120s);
    ASSERT_TRUE(version.ok()) << version.error();
    EXPECT_EQ(version->exit_code, 0);
    EXPECT_TRUE(version->output.starts_with("\"" ZORALT_VERSION "\"")) << version->output;

    // The launcher switched autostart on, and the user has data.
    ASSERT_NO_FATAL_FAILURE(put_autostart_values());
    const auto data = put_user_data();

    ASSERT_NO_FATAL_FAILURE(uninstall({"/S"}));
    EXPECT_FALSE(uninstall_entry_exists());
    EXPECT_FALSE(fs::exists(start_menu_shortcut()));
    EXPECT_FALSE(registry_value_exists(kRunKey, L"Zoralt"));
    EXPECT_FALSE(registry_value_exists(kStartupApprovedKey, L"Zoralt"));
    for (const auto& file : data) EXPECT_TRUE(fs::exists(file)) << from_wide(file.wstring());
}

TEST(WindowsInstaller, RemoveDataAsksTheSilentUninstallerToRemoveTheUsersDataToo) {
    Leftovers leftovers;
    ASSERT_NO_FATAL_FAILURE(install());
    put_user_data();

    ASSERT_NO_FATAL_FAILURE(uninstall({"/S", "/REMOVEDATA"}));
    EXPECT_FALSE(uninstall_entry_exists());
    EXPECT_FALSE(fs::exists(roaming_data_folder()));
    EXPECT_FALSE(fs::exists(web_view_data_folder()));
}

TEST(WindowsInstaller, AZoraltExeInUseStopsSetupAndTheUninstallerBeforeTheyChangeAnything) {
    Leftovers leftovers;
    ASSERT_NO_FATAL_FAILURE(install());
    // A running program's file cannot be opened for writing; a handle that shares no writing
    // holds it the same way.
    const fs::path launcher = install_folder() / L"zoralt.exe";
    HANDLE in_use = CreateFileW(launcher.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(in_use, INVALID_HANDLE_VALUE) << last_win32_error_text();

    // Setup again, as for an update, then the uninstaller run in place ("_?=" names the install
    // folder) so that its own end is the uninstall's end.
    const auto update = run_to_end(setup_program(), {"/S"});
    const auto removal = run_to_end(install_folder() / L"Uninstall.exe", {"/S"}, L"_?=" + install_folder().wstring());
    CloseHandle(in_use);
    EXPECT_EQ(update, 2u);
    EXPECT_EQ(removal, 2u);
    for (const wchar_t* program : {L"zoralt.exe", L"zoralt-call.exe", L"Uninstall.exe"}) {
        EXPECT_TRUE(fs::exists(install_folder() / program)) << from_wide(program);
    }
    EXPECT_TRUE(fs::exists(start_menu_shortcut()));
    EXPECT_TRUE(uninstall_entry_exists());
}

}  // namespace
}  // namespace zoralt
