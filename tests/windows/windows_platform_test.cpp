// The Win32 platform layer with the real calls, run under Wine in a private prefix
// (scripts/windows.sh): known folders, the autostart values in the registry, the process snapshot
// and the random source.
#include <gtest/gtest.h>
#include <windows.h>
// after windows.h
#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/secure_random.h"
#include "platform/windows/autostart_values.h"
#include "platform/windows/command_line.h"
#include "platform/windows/file_save_dialog.h"
#include "platform/windows/hotkey_shortcut.h"
#include "platform/windows/known_folders.h"
#include "platform/windows/recycle_bin.h"
#include "platform/windows/registry_autostart.h"
#include "platform/windows/shell_opener.h"
#include "platform/windows/toolhelp_process_table.h"
#include "platform/windows/win32_program_starter.h"
#include "platform/windows/win32_text.h"
#include "platform/windows/windows_platform.h"

namespace zoralt {
namespace {

// The buffer holds the longest value the call can return. A variable that is not set gives a
// length of zero, and so an empty string, which the probe tests below treat as "not a probe run".
std::wstring environment(const wchar_t* name) {
    std::array<wchar_t, 32768> value{};
    const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    return {value.data(), length};
}

TEST(KnownFolders, TheDataFolderIsInRoamingAppDataAndTheRootsHoldFilesWithAnyName) {
    const KnownFolders folders;
    const auto data = folders.data_folder();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->filename(), std::filesystem::path(L"app.kelvane.zoralt"));
    EXPECT_EQ(data->parent_path(), std::filesystem::path(environment(L"APPDATA")));

    const auto roots = folders.search_roots();
    // The roots come in this fixed order, so index 2 used below is Documents.
    ASSERT_EQ(roots.size(), 5u);
    std::vector<std::wstring> names;
    for (const auto& root : roots) names.push_back(root.filename().wstring());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Desktop", L"Downloads", L"Documents", L"Pictures", L"Videos"}));
    // A name outside the ANSI code page round-trips through a path made from UTF-8.
    std::filesystem::create_directories(roots[2]);
    // The name mixes Latin-1, CJK and a four-byte UTF-8 sequence, so it cannot be written through
    // the ANSI code page. It only survives if path_from_utf8 converts to wide characters.
    const auto file = roots[2] / path_from_utf8("Überblick 東京 \xF0\x9F\x9A\x80.txt");
    std::ofstream(file) << "x";
    EXPECT_TRUE(std::filesystem::exists(file));
    // from_wide brings the name the file system reports back to UTF-8, closing the round trip
    // UTF-8 → wide path → UTF-8.
    EXPECT_EQ(from_wide(file.filename().wstring()), "Überblick 東京 \xF0\x9F\x9A\x80.txt");
    std::filesystem::remove(file);
}

// Reads a value under HKEY_CURRENT_USER as raw bytes; nothing when absent.
std::optional<std::vector<std::byte>> registry_value(std::string_view key, DWORD expected_type) {
    // This uses the usual two-call pattern. The first call, with no buffer, only reports the size
    // in bytes. The second call fills the buffer.
    DWORD type = 0;
    DWORD size = 0;
    const std::wstring path = to_wide(key);
    // RRF_RT_ANY accepts a value of any type, so the type is checked afterwards against
    // expected_type. RRF_NOEXPAND keeps expandable strings as stored.
    if (RegGetValueW(HKEY_CURRENT_USER, path.c_str(), L"Zoralt", RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<std::byte> value(size);
    RegGetValueW(HKEY_CURRENT_USER, path.c_str(), L"Zoralt", RRF_RT_ANY | RRF_NOEXPAND, &type, value.data(), &size);
    EXPECT_EQ(type, expected_type);
    // The second call writes the size it actually used into `size`, so the vector is trimmed to
    // it.
    value.resize(size);
    return value;
}

// Writes the value the way the start-up manager would. The key is created if it is missing, so the
// test can switch the entry off even before any approval value exists.
void write_approval(std::vector<std::byte> value) {
    HKEY key = nullptr;
    // ASSERT_EQ inside a void helper only returns from the helper, so a failure here skips the
    // write and does not abort the test.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, to_wide(kStartupApprovedKey).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"Zoralt", 0, REG_BINARY, reinterpret_cast<const BYTE*>(value.data()),
                   static_cast<DWORD>(value.size()));
    RegCloseKey(key);
}

TEST(RegistryAutostart, WritesTheRunValueAndFollowsTheStartupManagersSwitch) {
    // A path with a space and a non-ASCII letter checks both the quoting and the wide-character
    // conversion of the Run value.
    const std::filesystem::path executable = L"C:\\Program Files\\Zoralt \u00c4\\zoralt.exe";
    RegistryAutostart autostart(executable);
    autostart.disable().ok();  // whatever an earlier run left

    EXPECT_EQ(autostart.is_enabled(), false);
    ASSERT_TRUE(autostart.enable().ok());
    EXPECT_EQ(autostart.is_enabled(), true);
    const auto run = registry_value(kRunKey, REG_SZ);
    ASSERT_TRUE(run);
    // A REG_SZ value stores its terminating NUL. Dividing the byte count by the width of a wchar_t
    // and dropping one character leaves only the command text.
    const std::wstring command(reinterpret_cast<const wchar_t*>(run->data()), run->size() / sizeof(wchar_t) - 1);
    EXPECT_EQ(from_wide(command), "\"C:\\Program Files\\Zoralt Ä\\zoralt.exe\" --autostart");

    // The user switches the entry off in the start-up manager, which writes the time there.
    const std::vector<std::byte> switched_off = {std::byte{3},
                                                 {},
                                                 {},
                                                 {},
                                                 std::byte{0x10},
                                                 std::byte{0x4F},
                                                 std::byte{0x2B},
                                                 std::byte{0x91},
                                                 std::byte{0x5A},
                                                 std::byte{0x6C},
                                                 std::byte{0xDA},
                                                 std::byte{0x01}};
    write_approval(switched_off);
    // Run still holds the command, yet the entry reads as disabled. So is_enabled weighs the
    // approval value as well as the Run value.
    EXPECT_EQ(autostart.is_enabled(), false);
    // Enabling again (as every start does when the settings say so) switches it back on.
    ASSERT_TRUE(autostart.enable().ok());
    EXPECT_EQ(autostart.is_enabled(), true);
    const auto allowed = startup_approved_allowed();
    // Enabling rewrites the approval value to exactly the bytes startup_approved_allowed gives,
    // not just to any value that allows.
    EXPECT_EQ(registry_value(kStartupApprovedKey, REG_BINARY), std::vector<std::byte>(allowed.begin(), allowed.end()));

    ASSERT_TRUE(autostart.disable().ok());
    EXPECT_EQ(autostart.is_enabled(), false);
    EXPECT_TRUE(registry_value(kStartupApprovedKey, REG_BINARY)) << "the approval value stays";
    const auto again = autostart.disable();
    // The Run value is already gone after the first disable. A second removal is reported as a
    // failure rather than passing silently.
    EXPECT_FALSE(again.ok()) << "removing an absent value is the system's failure";
}

TEST(WindowsCommandLine, EveryArgumentArrivesAsWritten) {
    // The cases cover an empty argument, spaces, embedded quotes, a trailing backslash,
    // backslashes before a quote, non-ASCII text and control characters.
    const std::vector<std::string> arguments = {"",          "plain",           "two words",  "say \"hi\"",
                                                "C:\\a b\\", "back\\\\\"slash", "Ärger 東京", "tab\tand\nline"};
    const std::wstring line = to_wide(windows_command_line("program", arguments));
    int count = 0;
    // CommandLineToArgvW is the system's own splitter. Whatever windows_command_line builds must
    // come back out of it unchanged.
    wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(split, nullptr);
    std::vector<std::string> got;
    // The loop starts at index 1 because element 0 is the program name.
    for (int i = 1; i < count; ++i) got.push_back(from_wide(split[i]));
    // The array from CommandLineToArgvW is a single allocation that is released with LocalFree.
    LocalFree(split);
    EXPECT_EQ(got, arguments);
}

// This program's own path.
std::filesystem::path self_path() {
    std::array<wchar_t, MAX_PATH> self{};
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    return std::filesystem::path(std::wstring(self.data(), length));
}

TEST(Win32ProgramStarter, RunsAProgramToItsEndWithItsOutputAndExitCode) {
    Win32ProgramStarter starter;
    // With no space before `&`, echo prints "hello" with no trailing blank. So the output is
    // exactly "hello" and CRLF, and the exit code comes from `exit 3`.
    const auto echoed = starter.run({"cmd", {"/c", "echo hello& exit 3"}}, std::chrono::seconds(20));
    ASSERT_TRUE(echoed.ok()) << echoed.error();
    EXPECT_EQ(echoed->exit_code, 3);
    EXPECT_EQ(echoed->output, "hello\r\n");

    const auto missing = starter.run({"zoralt-no-such-program", {}}, std::chrono::seconds(5));
    ASSERT_FALSE(missing.ok());
    // Starting a missing program fails with the system's text for ERROR_FILE_NOT_FOUND, through
    // both run and start.
    EXPECT_EQ(missing.error(), win32_error_text(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(starter.start({"zoralt-no-such-program", {}}).ok());
}

TEST(Win32ProgramStarter, EndsAProgramThatOutlivesTheLimit) {
    // The child copies this environment when it is created, so the variable must be set before
    // run. Otherwise the probe skips at once and ends well within the limit.
    SetEnvironmentVariableW(L"ZORALT_WINDOWS_PROBE", L"1");
    Win32ProgramStarter starter;
    // The child is this test program running only WindowsProbe.WaitsToBeEnded. That test sleeps
    // for two minutes, far past the 300 ms limit.
    const auto outcome = starter.run({from_wide(self_path().native()), {"--gtest_filter=WindowsProbe.WaitsToBeEnded"}},
                                     std::chrono::milliseconds(300));
    SetEnvironmentVariableW(L"ZORALT_WINDOWS_PROBE", nullptr);
    ASSERT_FALSE(outcome.ok());
    // The error names the limit in milliseconds, here 300.
    EXPECT_EQ(outcome.error(), "it did not end within 300 ms");
}

TEST(Win32ProgramStarter, FindsTheSystemsToolsButNotAFileInTheCurrentFolder) {
    const auto cmd = find_windows_program("cmd");
    ASSERT_TRUE(cmd);
    // `equivalent` compares the folders by file identity, so differences in case or spelling
    // between the two paths do not matter.
    EXPECT_TRUE(std::filesystem::equivalent(cmd->parent_path(),
                                            std::filesystem::path(environment(L"SystemRoot")) / L"system32"));

    // A program of the same name as a tool, planted in the current folder, is never taken; the
    // same file in a folder of PATH is.
    const auto folder = std::filesystem::temp_directory_path() / L"zoralt-planted";
    std::filesystem::create_directories(folder);
    // A real executable is needed for the search to accept the file, so cmd is copied under a name
    // no tool uses.
    std::filesystem::copy_file(*cmd, folder / L"zoralt-planted-tool.exe",
                               std::filesystem::copy_options::overwrite_existing);
    const auto old_folder = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    // The current folder alone is not searched: the planted copy is not found while only the
    // working directory holds it.
    EXPECT_FALSE(find_windows_program("zoralt-planted-tool"));
    const std::wstring old_path = environment(L"PATH");
    // Appending the folder to PATH makes the same file findable, which shows the search walks
    // PATH.
    SetEnvironmentVariableW(L"PATH", (old_path + L";" + folder.wstring()).c_str());
    EXPECT_EQ(find_windows_program("zoralt-planted-tool"), folder / L"zoralt-planted-tool.exe");
    // The PATH and the working directory are put back before cleanup, so the folder is not in use
    // when it is removed.
    SetEnvironmentVariableW(L"PATH", old_path.c_str());
    std::filesystem::current_path(old_folder);
    std::filesystem::remove_all(folder);
}

// A process of the test's own: this program again, running only the probe below.
struct Probe {
    // Zero-initialised, so the destructor sees a null hProcess when CreateProcessW failed and
    // closes nothing.
    PROCESS_INFORMATION info{};
    Probe() {
        std::array<wchar_t, MAX_PATH> self{};
        GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        // The executable path is quoted in case it contains spaces. The gtest filter makes the
        // child run only the waiting probe.
        std::wstring command = L"\"" + std::wstring(self.data()) + L"\" --gtest_filter=WindowsProbe.WaitsToBeEnded";
        // The child inherits this process's environment because no environment block is passed.
        // The variable is cleared again right after, so later children do not see it.
        SetEnvironmentVariableW(L"ZORALT_WINDOWS_PROBE", L"1");
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        // command.data() is passed rather than c_str() because CreateProcessW may write into its
        // command-line buffer.
        const BOOL started =
            CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info);
        SetEnvironmentVariableW(L"ZORALT_WINDOWS_PROBE", nullptr);
        EXPECT_TRUE(started);
    }
    ~Probe() {
        if (info.hProcess == nullptr) return;
        // The destructor ends the child in case it is still running, then waits up to ten seconds
        // before closing both handles.
        TerminateProcess(info.hProcess, 0);
        WaitForSingleObject(info.hProcess, 10000);
        CloseHandle(info.hProcess);
        CloseHandle(info.hThread);
    }
};

TEST(WindowsProbe, WaitsToBeEnded) {
    // In an ordinary run of the suite the variable is unset and this test skips. Only a child
    // started with it set reaches the long sleep.
    if (environment(L"ZORALT_WINDOWS_PROBE") != L"1") GTEST_SKIP() << "runs only as the process tests' probe";
    // Two minutes is longer than any wait in these tests, so the probe only ends early by being
    // killed or terminated.
    std::this_thread::sleep_for(std::chrono::minutes(2));
}

// The default application of the opener test: writes the last argument it was given to the file
// ZORALT_WINDOWS_RECORD names, in one write.
TEST(WindowsProbe, RecordsItsLastArgument) {
    const std::wstring record = environment(L"ZORALT_WINDOWS_RECORD");
    if (record.empty()) GTEST_SKIP() << "runs only as the opener test's default application";
    int count = 0;
    // The last argument is the "%1" that the shell's open command substitutes with the document
    // path.
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    const std::string last = from_wide(arguments[count - 1]);
    LocalFree(arguments);
    // The stream is opened in binary mode, so the recorded bytes are exactly the UTF-8 text that
    // the opener test compares.
    std::ofstream(std::filesystem::path(record), std::ios::binary) << last;
}

TEST(ToolhelpProcessTable, ListsAProcessWithItsNameAndMemoryAndEndsIt) {
    Probe probe;
    ASSERT_NE(probe.info.hProcess, nullptr);
    ToolhelpProcessTable table;
    const auto processes = table.list_processes();
    const auto found = std::find_if(processes.begin(), processes.end(),
                                    [&](const ProcessEntry& entry) { return entry.pid == probe.info.dwProcessId; });
    ASSERT_NE(found, processes.end());
    // The probe is this test program itself, so its entry carries this executable's file name.
    EXPECT_EQ(found->name, "windows_platform_test.exe");
    EXPECT_GT(found->memory_bytes, 0u);
    EXPECT_FALSE(found->system);

    const auto killed = table.kill(probe.info.dwProcessId);
    ASSERT_TRUE(killed.ok()) << killed.error();
    EXPECT_EQ(killed.value(), KillOutcome::signalled);
    ASSERT_EQ(WaitForSingleObject(probe.info.hProcess, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(probe.info.hProcess, &code);
    // Exit code 1 shows that the table's kill ended the probe. The probe itself would still be
    // sleeping.
    EXPECT_EQ(code, 1u);
    // Ended but still held by the test's handle, so its id cannot name another process yet.
    const auto again = table.kill(probe.info.dwProcessId);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again.value(), KillOutcome::already_gone);
}

// Sets a value under `root`, making the key.
void set_registry_text(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
}

TEST(ShellOpener, OpensAFileWithItsDefaultApplicationAndRefusesWhatItMustNot) {
    // Files ending in .zoraltrecord open with this program, which records the path it was given.
    // (Registered in the classes root: Wine does not merge the user's own classes into it.)
    set_registry_text(HKEY_CLASSES_ROOT, L".zoraltrecord", nullptr, L"Zoralt.Record");
    set_registry_text(HKEY_CLASSES_ROOT, L"Zoralt.Record\\shell\\open\\command", nullptr,
                      L"\"" + self_path().wstring() + L"\" --gtest_filter=WindowsProbe.RecordsItsLastArgument \"%1\"");
    const auto folder = std::filesystem::temp_directory_path() / L"zoralt opener é";
    std::filesystem::create_directories(folder);
    // The comma and the space in the name, and the é in the folder, test that the path reaches the
    // handler intact.
    const auto document = folder / L"notes, draft.zoraltrecord";
    std::ofstream(document) << "x";
    const auto record = folder / L"record.txt";
    // A record left by an earlier run is removed, so the poll below only sees this run's write.
    std::filesystem::remove(record);
    // Set before opening, so the handler, started from this process, inherits the record path.
    SetEnvironmentVariableW(L"ZORALT_WINDOWS_RECORD", record.c_str());

    ShellOpener opener;
    const auto opened = opener.open_path(from_wide(document.wstring()));
    ASSERT_TRUE(opened.ok()) << opened.error();
    std::string recorded;
    // The loop polls every 10 ms for up to 2000 attempts, about 20 seconds, until the handler has
    // written anything.
    for (int attempt = 0; attempt < 2000 && recorded.empty(); ++attempt) {
        Sleep(10);
        std::ifstream in(record, std::ios::binary);
        recorded.assign(std::istreambuf_iterator<char>(in), {});
    }
    SetEnvironmentVariableW(L"ZORALT_WINDOWS_RECORD", nullptr);
    EXPECT_EQ(recorded, from_wide(document.wstring()));

    const auto missing = opener.open_path(from_wide((folder / L"missing.zoraltrecord").wstring()));
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().starts_with(kFailedToOpenPath)) << missing.error();
    // The message is longer than the prefix alone, so the system's reason was appended to it.
    EXPECT_GT(missing.error().size(), std::string(kFailedToOpenPath).size()) << "with the system's reason";

    // A local file's link never reaches its type's handler: refused before the shell sees it.
    const auto refused = opener.open_url("file:///" + from_wide(document.generic_wstring()));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(),
              std::string(kFailedToOpenLink) + "only web and mail links (http, https, mailto) are opened");
    std::filesystem::remove_all(folder);
}

TEST(RecycleBin, EmptiesWhatTheShellDeletedAndAnEmptyBinIsNoFailure) {
    const auto file = std::filesystem::temp_directory_path() / L"zoralt deleted é.txt";
    std::ofstream(file) << "gone";
    // Deleted as Explorer deletes: into the bin. The shell's list ends with two NULs.
    std::wstring from = file.wstring() + L'\0';
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    // FOF_ALLOWUNDO sends the file to the bin instead of deleting it outright. The other flags
    // keep the operation free of dialogs.
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    ASSERT_EQ(SHFileOperationW(&operation), 0);
    ASSERT_FALSE(std::filesystem::exists(file));
    SHQUERYRBINFO info{};
    info.cbSize = sizeof(info);
    // A null root queries the bins of all drives together.
    ASSERT_EQ(SHQueryRecycleBinW(nullptr, &info), S_OK);
    // Exactly one item is expected, which assumes the bin was empty before this test.
    ASSERT_EQ(info.i64NumItems, 1) << "the file went into the bin";

    RecycleBin bin;
    const auto emptied = bin.empty();
    EXPECT_TRUE(emptied.ok()) << emptied.error();
    ASSERT_EQ(SHQueryRecycleBinW(nullptr, &info), S_OK);
    EXPECT_EQ(info.i64NumItems, 0);
    const auto again = bin.empty();
    // Emptying an already empty bin must still report success.
    EXPECT_TRUE(again.ok()) << again.error();
}

TEST(FileSaveDialog, CancellingAnswersNothing) {
    // The dialog runs on this thread, which is first made a single-threaded apartment.
    // CoUninitialize at the end balances the call.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    // The user: waits for the dialog of this process to appear, then closes it.
    std::thread user([] {
        // The helper thread polls every 10 ms for up to 3000 attempts, about 30 seconds, while the
        // main thread is blocked inside the dialog.
        for (int attempt = 0; attempt < 3000; ++attempt) {
            HWND found = nullptr;
            EnumWindows(
                [](HWND window, LPARAM out) -> BOOL {
                    DWORD owner = 0;
                    GetWindowThreadProcessId(window, &owner);
                    std::array<wchar_t, 16> name{};
                    GetClassNameW(window, name.data(), static_cast<int>(name.size()));
                    // Only a visible window of the standard dialog class (#32770) owned by this
                    // process matches, so windows of other processes are never touched.
                    if (owner != GetCurrentProcessId() || std::wstring(name.data()) != L"#32770" ||
                        !IsWindowVisible(window)) {
                        return TRUE;
                    }
                    *reinterpret_cast<HWND*>(out) = window;
                    // Returning FALSE stops the enumeration at the first match.
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&found));
            if (found != nullptr) {
                // The message is posted, not sent, so the helper does not block on the thread
                // running the dialog's modal loop. IDCANCEL acts like pressing Cancel.
                PostMessageW(found, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            Sleep(10);
        }
    });
    FileSaveDialog dialog(nullptr);
    const auto chosen = dialog.ask_save_path(
        {{"PNG Image (*.png)", {"png"}}, {"JPEG Image (*.jpg, *.jpeg)", {"jpg", "jpeg"}}}, "image_20261217_074500.png");
    // The helper is joined only after ask_save_path has returned, so the thread is always joined
    // before it is destroyed.
    user.join();
    EXPECT_FALSE(chosen);
    CoUninitialize();
}

TEST(WindowsCatalogue, TheScanListsTheStartMenusAndTheDesktop) {
    // Wine's PowerShell answers the start-apps query with nothing: the file applications remain.
    const std::filesystem::path menus[] = {
        std::filesystem::path(environment(L"APPDATA")) / L"Microsoft\\Windows\\Start Menu\\Programs\\Zoralt Test",
        std::filesystem::path(environment(L"ProgramData")) / L"Microsoft\\Windows\\Start Menu\\Programs\\Zoralt Test",
    };
    const auto desktop = known_desktop_folder();
    ASSERT_TRUE(desktop);
    const std::filesystem::path files[] = {menus[0] / L"Frobnicator Ünïcode.lnk", menus[1] / L"Quux Portal.url",
                                           *desktop / L"Wobble Tool.exe", menus[0] / L"Uninstall Frobnicator.lnk"};
    for (const auto& menu : menus) std::filesystem::create_directories(menu);
    // The files are empty. The test expects them listed all the same, named by their file name
    // without extension.
    for (const auto& file : files) std::ofstream(file) << "";

    const auto records = make_windows_platform(nullptr).catalogue_scan();
    // Cleanup happens before any assertion, so a failed expectation does not leave files in the
    // menus.
    for (const auto& file : files) std::filesystem::remove(file);
    for (const auto& menu : menus) std::filesystem::remove(menu);

    std::map<std::string, std::string> found;
    // The map is keyed by name, so if two records shared a name only the last path would be kept.
    for (const auto& record : records) found[record.name] = record.path;
    EXPECT_EQ(found["Frobnicator Ünïcode"], from_wide(files[0].wstring()));
    EXPECT_EQ(found["Quux Portal"], from_wide(files[1].wstring()));
    EXPECT_EQ(found["Wobble Tool"], from_wide(files[2].wstring()));
    EXPECT_FALSE(found.contains("Uninstall Frobnicator"));
}

TEST(HotKeyShortcut, ACombinationHeldElsewhereIsRefusedByNameUntilItIsReleased) {
    const auto shortcut = parse_shortcut_text("Ctrl+Alt+F9");
    ASSERT_TRUE(shortcut.ok());
    // The first owner is held in a unique_ptr, so it can be destroyed in the middle of the test.
    auto first = std::make_unique<HotKeyShortcut>(nullptr);
    ASSERT_TRUE(first->register_shortcut(shortcut.value()).ok());

    HotKeyShortcut second(nullptr);
    const auto refused = second.register_shortcut(shortcut.value());
    ASSERT_FALSE(refused.ok());
    // The refusal names the combination through describe_shortcut, so the user learns which
    // shortcut is taken.
    EXPECT_EQ(refused.error(), "HotKey already registered: " + describe_shortcut(shortcut.value()));

    // Destroying the first owner must free the registration, or the second attempt below would
    // still be refused.
    first.reset();  // released with its owner
    EXPECT_TRUE(second.register_shortcut(shortcut.value()).ok());
}

TEST(SecureRandom, FillsEveryByte) {
    // Where ProcessPrng is missing (Wine) the fallback fills the buffer; two draws of 64 bytes
    // never agree, and no byte position stays zero in all of eight draws by chance (2^-64).
    std::array<std::byte, 64> first{};
    std::array<std::byte, 64> second{};
    fill_secure_random(first);
    fill_secure_random(second);
    EXPECT_NE(first, second);
    std::array<std::byte, 64> seen{};
    for (int draw = 0; draw < 8; ++draw) {
        std::array<std::byte, 64> bytes{};
        fill_secure_random(bytes);
        // ORing each draw into `seen` marks every bit position that was ever set. A position the
        // fallback never writes would stay zero.
        for (size_t i = 0; i < bytes.size(); ++i) seen[i] |= bytes[i];
    }
    EXPECT_TRUE(std::none_of(seen.begin(), seen.end(), [](std::byte b) { return b == std::byte{0}; }));
}

}  // namespace
}  // namespace zoralt
