// zoralt-call.exe as a Windows user's scripts run it, under Wine in a private prefix: the version,
// the settings with their Run value, a search of the Documents folder, and the process commands on
// a process of the test's own.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/windows/known_folders.h"
#include "platform/windows/registry_autostart.h"
#include "platform/windows/win32_program_starter.h"
#include "platform/windows/win32_text.h"

namespace zoralt {
namespace {

// Full path of this test's own executable, used to find zoralt-call.exe and to start a second copy
// of itself as the probe; the returned length counts only the characters written, so the wstring
// carries no trailing NUL.
std::filesystem::path self_path() {
    std::array<wchar_t, MAX_PATH> self{};
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    return std::filesystem::path(std::wstring(self.data(), length));
}

// zoralt-call.exe at the top of the build tree, two folders above this program.
ProgramOutcome call(const std::string& command, const std::string& args = "") {
    // The first parent_path drops the file name and the next two climb folders, so
    // build\tests\windows\windows_call_test.exe gives build\zoralt-call.exe.
    const auto program = self_path().parent_path().parent_path().parent_path() / L"zoralt-call.exe";
    // The command is always the first argument; JSON arguments, when given, follow as one second
    // argument.
    ProgramCall run{from_wide(program.wstring()), {command}};
    if (!args.empty()) run.arguments.push_back(args);
    // Waits up to two minutes for zoralt-call.exe to finish, collecting its output and exit code.
    auto outcome = Win32ProgramStarter().run(run, std::chrono::seconds(120));
    EXPECT_TRUE(outcome.ok()) << outcome.error();
    // A failed start returns a default outcome, so the caller's comparisons fail on empty output
    // instead of reading a missing value.
    if (!outcome.ok()) return {};
    // One line, ended by CR LF or LF.
    auto& text = outcome->output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return outcome.value();
}

// Not a test by itself: it sleeps only when ListsAndEndsAProcessOfTheTestsOwn starts it with
// ZORALT_WINDOWS_PROBE set, giving kill_process a live target; an ordinary run skips it.
TEST(WindowsProbe, WaitsToBeEnded) {
    std::array<wchar_t, 8> value{};
    if (GetEnvironmentVariableW(L"ZORALT_WINDOWS_PROBE", value.data(), static_cast<DWORD>(value.size())) == 0) {
        GTEST_SKIP() << "runs only as the process commands' probe";
    }
    // Two minutes outlasts the listing and the kill; if the kill fails, the probe still ends on
    // its own.
    std::this_thread::sleep_for(std::chrono::minutes(2));
}

TEST(WindowsCall, AnswersTheVersionAndKeepsTheSettingsInAppDataAndTheRunKey) {
    // get_app_version answers a JSON string, hence the quotes; --version answers plain text.
    EXPECT_EQ(call("get_app_version").output, "\"" ZORALT_VERSION "\"");
    EXPECT_EQ(call("--version").output, "zoralt-call " ZORALT_VERSION);

    const auto updated = call(
        "update_config", R"({"newConfig":{"shortcut":"Alt+F9","hide_on_blur":false,"theme":"dark","autostart":true}})");
    EXPECT_EQ(updated.exit_code, 0);
    EXPECT_EQ(updated.output, "null");
    EXPECT_EQ(call("get_config").output,
              R"({"shortcut":"Alt+F9","hide_on_blur":false,"theme":"dark","autostart":true})");
    // The expected text shows the file is indented by two spaces, uses LF line endings and has no
    // final newline.
    const auto file = KnownFolders().data_folder().value() / L"zor_config.json";
    std::string saved;
    {
        // Closed before the next write: Windows refuses to replace a file that is open.
        std::ifstream in(file, std::ios::binary);
        saved.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(
        saved,
        "{\n  \"shortcut\": \"Alt+F9\",\n  \"hide_on_blur\": false,\n  \"theme\": \"dark\",\n  \"autostart\": true\n}");
    EXPECT_EQ(RegistryAutostart(L"unused").is_enabled(), true);

    // Switched off: the Run value goes, and get_config says so whatever the file says.
    EXPECT_EQ(call("update_config",
                   R"({"newConfig":{"shortcut":"Alt+F9","hide_on_blur":false,"theme":"dark","autostart":false}})")
                  .output,
              "null");
    EXPECT_EQ(RegistryAutostart(L"unused").is_enabled(), false);

    // A shortcut that cannot be parsed gives exit code 1 and a JSON string naming it; only the
    // start of the message is pinned.
    const auto refused = call("update_config", R"({"newConfig":{"shortcut":"Alt+Nothing","theme":"dark"}})");
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_TRUE(refused.output.starts_with("\"Invalid shortcut format 'Alt+Nothing': ")) << refused.output;
}

TEST(WindowsCall, FindsAFileInDocumentsByItsWindowsPath) {
    const auto documents = KnownFolders().search_roots().at(2);
    // The lowercase query matches a capitalised name, so the search ignores case; the umlaut and
    // CJK characters exercise UTF-8 paths both ways.
    const auto file = documents / path_from_utf8("Quartalsbericht Ärger 東京.txt");
    std::filesystem::create_directories(documents);
    std::ofstream(file) << "numbers";
    const auto found = call("search_computer", R"({"query":"quartalsbericht"})");
    // Removed before the assertions, so a failing check leaves no file behind.
    std::filesystem::remove(file);
    EXPECT_EQ(found.exit_code, 0);
    const std::string path = from_wide(file.wstring());
    std::string escaped;
    for (const char c : path) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    EXPECT_NE(found.output.find("\"path\":\"" + escaped + "\""), std::string::npos) << found.output;
}

TEST(WindowsCall, ListsAndEndsAProcessOfTheTestsOwn) {
    // CreateProcessW with a null environment gives the child a copy of this one, so the variable
    // is set just for the start and removed right after, before zoralt-call.exe runs.
    SetEnvironmentVariableW(L"ZORALT_WINDOWS_PROBE", L"1");
    std::wstring command = L"\"" + self_path().wstring() + L"\" --gtest_filter=WindowsProbe.WaitsToBeEnded";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION probe{};
    ASSERT_TRUE(
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &probe));
    SetEnvironmentVariableW(L"ZORALT_WINDOWS_PROBE", nullptr);
    const std::string pid = std::to_string(probe.dwProcessId);

    // The query in capitals still finds the lowercase executable name.
    const auto listed = call("get_running_processes", R"({"query":"WINDOWS_CALL_TEST"})");
    EXPECT_NE(listed.output.find("{\"pid\":" + pid + ",\"name\":\"windows_call_test.exe\""), std::string::npos)
        << listed.output;
    EXPECT_EQ(call("kill_process", "{\"pid\":" + pid + "}").output, "null");
    // A signalled handle within 30 seconds shows that kill_process ended the probe.
    EXPECT_EQ(WaitForSingleObject(probe.hProcess, 30000), WAIT_OBJECT_0);
    CloseHandle(probe.hProcess);
    CloseHandle(probe.hThread);
}

}  // namespace
}  // namespace zoralt
