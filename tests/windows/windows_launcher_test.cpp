// The launcher on Windows as a user meets it, under Wine on the session's X server: the window's
// size and place, the shortcut, later starts, a shortcut held by another program, the blur rule,
// and zoralt.exe where there is no WebView2 runtime. A plain window stands in for the web view.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/windows/webview2_runtime.h"
#include "platform/windows/command_line.h"
#include "platform/windows/known_folders.h"
#include "platform/windows/registry_autostart.h"
#include "platform/windows/win32_text.h"
#include "support/eventually.h"
#include "support/temp_home.h"

namespace zoralt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::eventually;

// Three parent_path steps up from this program's own path: it runs from tests/windows inside the
// build folder, so build/tests/windows/x.exe gives build. The length GetModuleFileNameW returns,
// which excludes the terminating null, sizes the string.
fs::path build_folder() {
    std::array<wchar_t, MAX_PATH> self{};
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    // tests/windows/<this program>
    return fs::path(std::wstring(self.data(), length)).parent_path().parent_path().parent_path();
}

// Asked again on every call, with nothing cached; value() takes the folder as given, so the test
// depends on KnownFolders resolving it.
fs::path data_folder() { return KnownFolders().data_folder().value(); }

// Rewrites the whole settings object each time, so one test's shortcut and hide_on_blur never mix
// with an earlier test's; theme and autostart are always dark and off here. The shortcut text goes
// into the JSON as it is, with no escaping.
void write_settings(const std::string& shortcut, bool hide_on_blur) {
    fs::create_directories(data_folder());
    // Binary mode writes the bytes unchanged, and trunc drops whatever a longer earlier file held
    // past the new end.
    std::ofstream(data_folder() / L"zor_config.json", std::ios::binary | std::ios::trunc)
        << R"({"shortcut":")" << shortcut << R"(","hide_on_blur":)" << (hide_on_blur ? "true" : "false")
        << R"(,"theme":"dark","autostart":false})";
}

// The whole file as raw bytes; a file that does not exist yet gives an empty string, because a
// stream that failed to open yields no characters.
std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A launcher of the test's own: started with its standard error in a file, ended by the test.
class Launcher {
public:
    // A relative program name is looked up in build/tests/windows; an absolute one, such as
    // zoralt.exe in the build folder, is used as given. Standard output and standard error share
    // one file.
    explicit Launcher(const std::vector<std::string>& arguments, const fs::path& program = L"plain_launcher.exe")
        : m_errors(m_dir.path() / L"stderr.txt"), m_trace(m_dir.path() / L"trace.txt") {
        const fs::path path = program.is_absolute() ? program : build_folder() / L"tests" / L"windows" / program;
        std::wstring command = to_wide(windows_command_line(from_wide(path.wstring()), arguments));
        // With bInheritHandles TRUE, CreateProcessW passes only handles marked inheritable, so the
        // error file must be opened this way for the child to write to it.
        SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
        HANDLE errors = CreateFileW(m_errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(errors, INVALID_HANDLE_VALUE);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdError = errors;
        startup.hStdOutput = errors;
        // The child gets a copy of this process's environment, so the variable is set only around
        // CreateProcessW and cleared at once; later children do not inherit it.
        SetEnvironmentVariableW(L"ZORALT_TRACE_FILE", m_trace.c_str());
        const bool started = CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                            &startup, &m_process);
        SetEnvironmentVariableW(L"ZORALT_TRACE_FILE", nullptr);
        // Only this process's copy closes; the child keeps its own inherited handle.
        CloseHandle(errors);
        // When the start fails, m_process stays zeroed and the destructor returns at once.
        EXPECT_TRUE(started) << last_win32_error_text();
    }

    // On a failed start hProcess is still nullptr. A launcher still running is sent WM_CLOSE and
    // given 10 seconds; it is terminated with code 9 only when it does not end, and the last wait
    // lets termination finish before the handles close.
    ~Launcher() {
        if (m_process.hProcess == nullptr) return;
        if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
            // Closed as the system closes it (Alt+F4): the launcher ends by itself.
            if (HWND shown = window(); shown != nullptr) PostMessageW(shown, WM_CLOSE, 0, 0);
            if (WaitForSingleObject(m_process.hProcess, 10000) != WAIT_OBJECT_0)
                TerminateProcess(m_process.hProcess, 9);
            WaitForSingleObject(m_process.hProcess, 10000);
        }
        CloseHandle(m_process.hProcess);
        CloseHandle(m_process.hThread);
    }

    // Its spotlight window, once it has made it.
    HWND window() const {
        HWND found = nullptr;
        // Passing the previous match as the child-after argument steps through every top-level
        // window with this class and title; only one owned by this launcher's process counts, so
        // another launcher's window, as in the later-start test, is skipped.
        while ((found = FindWindowExW(nullptr, found, L"ZoraltSpotlightWindow", L"Zoralt")) != nullptr) {
            DWORD owner = 0;
            GetWindowThreadProcessId(found, &owner);
            if (owner == m_process.dwProcessId) return found;
        }
        return nullptr;
    }

    bool shows_window() const {
        // False both before the window exists and while it is hidden.
        HWND shown = window();
        return shown != nullptr && IsWindowVisible(shown);
    }

    // Its exit code once it ended within `limit`.
    std::optional<DWORD> exit_code(std::chrono::milliseconds limit) const {
        // A timeout returns nothing and leaves the process running; 60s becomes a 60000 ms wait.
        if (WaitForSingleObject(m_process.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return {};
        DWORD code = 0;
        GetExitCodeProcess(m_process.hProcess, &code);
        return code;
    }

    // What it wrote to standard error, its lines ended by LF (the C runtime writes CR LF).
    std::string errors() const {
        std::string text = read_text(m_errors);
        std::erase(text, '\r');
        return text;
    }
    // Empty until the launcher has written its trace file.
    std::string trace() const { return read_text(m_trace); }

private:
    // Declared first, so it is initialised before the two paths built from it and destroyed last,
    // after the destructor body has ended the process that writes into it.
    testing::TempDir m_dir;
    fs::path m_errors;
    fs::path m_trace;
    // Zero-initialised so that a failed start can be told apart in the destructor.
    PROCESS_INFORMATION m_process{};
};

// A window of the test's own that takes the keyboard, as another program's would.
class OtherWindow {
public:
    OtherWindow() {
        // A visible STATIC window of this test process at (10, 10), 200 by 100; the system class
        // supplies the window procedure.
        m_window = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                                   nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~OtherWindow() { DestroyWindow(m_window); }
    // The test thread has no message loop of its own, so the messages from the switch are handled
    // here before the test goes on.
    void take_focus() {
        SetForegroundWindow(m_window);
        pump();
    }
    static void pump() {
        // Drains only this thread's queue and returns without waiting once it is empty.
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    HWND handle() const { return m_window; }

private:
    HWND m_window = nullptr;
};

// Ctrl+Alt+F9 pressed and released on the keyboard.
void press_ctrl_alt_f9() {
    // Three key-downs, then the key-ups in reverse order, all in one SendInput call so that no
    // other input can come between them.
    std::vector<INPUT> inputs;
    for (const WORD key : {VK_CONTROL, VK_MENU, VK_F9}) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        inputs.push_back(input);
    }
    for (const WORD key : {VK_F9, VK_MENU, VK_CONTROL}) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

TEST(WindowsLauncher, ShowsAFramelessTopmostPanelCentredOnTheWorkArea) {
    write_settings("Ctrl+Alt+F9", false);
    Launcher launcher({});
    ASSERT_TRUE(eventually([&] { return launcher.shows_window(); }, 60s)) << launcher.errors();
    // Width and height come from the outer rectangle; the window has no frame, so it is the
    // panel's size.
    HWND window = launcher.window();
    RECT frame{};
    ASSERT_TRUE(GetWindowRect(window, &frame));
    // Wine's desktop is at 96 dots per inch: logical and device pixels agree.
    EXPECT_EQ(frame.right - frame.left, 680);
    EXPECT_EQ(frame.bottom - frame.top, 450);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    // Compares sums instead of halves, so no division rounds: with a work area from 0 to 1024, the
    // frame from 172 to 852 also sums to 1024. A tolerance of 1 allows for an odd leftover, as
    // with a work area 1023 wide.
    EXPECT_LE(std::abs((frame.left + frame.right) - (work.left + work.right)), 1);
    EXPECT_LE(std::abs((frame.top + frame.bottom) - (work.top + work.bottom)), 1);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR extended = GetWindowLongPtrW(window, GWL_EXSTYLE);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME));
    EXPECT_TRUE(extended & WS_EX_TOPMOST);
    EXPECT_TRUE(extended & WS_EX_TOOLWINDOW);  // neither taskbar nor Alt+Tab
    EXPECT_EQ(GetForegroundWindow(), window);
    // A clean start writes nothing to standard error.
    EXPECT_EQ(launcher.errors(), "");
}

TEST(WindowsLauncher, ALaterStartShowsTheRunningLaunchersWindowAndEnds) {
    write_settings("Ctrl+Alt+F9", false);
    Launcher first({"--minimized"});
    // Started hidden: the window is made but not shown.
    ASSERT_TRUE(eventually([&] { return first.window() != nullptr; }, 60s)) << first.errors();
    // Also waits for the single-instance window, by its class and title as they stand, so that the
    // second start finds the first one.
    ASSERT_TRUE(eventually([&] { return FindWindowW(L"app.kelvane.zoralt-sic", L"app.kelvane.zoralt-siw"); }));
    EXPECT_FALSE(first.shows_window());

    Launcher second({"--autostart"});
    EXPECT_EQ(second.exit_code(60s), 0u) << second.errors();
    // window() matches by process id, so this only shows that the second start never made a window
    // of its own.
    EXPECT_EQ(second.window(), nullptr);
    EXPECT_TRUE(eventually([&] { return first.shows_window(); }));
}

TEST(WindowsLauncher, TheShortcutTogglesThePanelWhileAnotherWindowHasTheKeyboard) {
    write_settings("Ctrl+Alt+F9", false);
    Launcher launcher({"--minimized"});
    // Started hidden; the test waits for the single-instance window before it presses the
    // shortcut.
    ASSERT_TRUE(eventually([&] { return FindWindowW(L"app.kelvane.zoralt-sic", L"app.kelvane.zoralt-siw"); }, 60s))
        << launcher.errors();
    OtherWindow other;
    other.take_focus();

    // The first press shows the panel and gives it the keyboard; the second hides it again.
    press_ctrl_alt_f9();
    ASSERT_TRUE(eventually([&] { return launcher.shows_window(); })) << launcher.errors();
    EXPECT_TRUE(eventually([&] { return GetForegroundWindow() == launcher.window(); }));
    press_ctrl_alt_f9();
    EXPECT_TRUE(eventually([&] { return !launcher.shows_window(); }));
}

TEST(WindowsLauncher, AShortcutHeldByAnotherProgramFallsBackToAltSpaceWithOneLine) {
    write_settings("Ctrl+Alt+F9", false);
    // This test thread takes Ctrl+Alt+F9 itself as hot key 1, so the launcher's own registration
    // of it fails.
    ASSERT_TRUE(RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, VK_F9));
    {
        Launcher launcher({});
        ASSERT_TRUE(eventually([&] { return launcher.shows_window(); }, 60s)) << launcher.errors();
        const std::string errors = launcher.errors();
        EXPECT_TRUE(
            errors.starts_with("Failed to register initial shortcut 'Ctrl+Alt+F9': Failed to register "
                               "shortcut 'Ctrl+Alt+F9': HotKey already registered: "))
            << errors;
        // Exactly one newline: the failure is reported as a single line.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        // Alt+Space is the launcher's now.
        EXPECT_FALSE(RegisterHotKey(nullptr, 2, MOD_ALT | MOD_NOREPEAT, VK_SPACE));
        // The failure to register Alt+Space from this thread, with this error, shows that another
        // registration holds it.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED));
    }
    // Only after the launcher's scope has ended it, so the launcher never gets Ctrl+Alt+F9.
    UnregisterHotKey(nullptr, 1);
}

TEST(WindowsLauncher, LosingTheKeyboardHidesThePanelOnlyWhenTheSettingsSaySo) {
    // Each setting gets a fresh settings file and launcher; SCOPED_TRACE names the case in any
    // failure.
    for (const bool hide_on_blur : {true, false}) {
        SCOPED_TRACE(hide_on_blur ? "hide_on_blur" : "stays");
        write_settings("Ctrl+Alt+F9", hide_on_blur);
        Launcher launcher({});
        // The second check stops a null foreground window from matching a window that does not
        // exist yet.
        ASSERT_TRUE(eventually([&] { return GetForegroundWindow() == launcher.window() && launcher.window(); }, 60s))
            << launcher.errors();
        OtherWindow other;
        other.take_focus();
        // The launcher writes this once it has handled the loss.
        ASSERT_TRUE(eventually([&] { return launcher.trace().find("focus-lost") != std::string::npos; }));
        // Shown exactly when hide_on_blur is false.
        EXPECT_EQ(launcher.shows_window(), !hide_on_blur);
    }
}

TEST(WindowsLauncher, WithoutAWebViewRuntimeZoraltSaysSoAndEndsBeforeSavingAnything) {
    // Autostart on in the settings: a launcher that got as far as its set-up would write the Run value.
    fs::create_directories(data_folder());
    std::ofstream(data_folder() / L"zor_config.json", std::ios::binary | std::ios::trunc)
        << R"({"shortcut":"Alt+Space","hide_on_blur":true,"theme":"dark","autostart":true})";
    // The disable result is ignored, so any earlier Run value is cleared and the test starts from
    // autostart off.
    RegistryAutostart autostart(L"unused");
    (void)autostart.disable();  // fails when there is none
    ASSERT_EQ(autostart.is_enabled(), false);

    Launcher zoralt({}, build_folder() / L"zoralt.exe");
    EXPECT_EQ(zoralt.exit_code(60s), 1u);
    EXPECT_EQ(zoralt.errors(),
              "Failed to setup app: the WebView2 Runtime is not installed; install it from Microsoft and start "
              "Zoralt again\n");
    // Still off, although the settings ask for autostart, so zoralt.exe ended before it applied
    // them.
    EXPECT_EQ(autostart.is_enabled(), false);
}

// The stand-in for the web view runtime's library (built beside this program), installed for the
// user where the registry tells the host to look, and removed again.
class StandInRuntime {
public:
    // Copies the built library into <version>\EBWebView\x64 and writes the pv and EBWebView values
    // to the ClientState key; the log path goes to processes started later through the environment
    // variable.
    StandInRuntime() : m_log(m_dir.path() / L"web-view.log") {
        const fs::path version_folder = m_dir.path() / L"120.0.2210.91";
        fs::create_directories(version_folder / L"EBWebView" / L"x64");
        fs::copy_file(build_folder() / L"tests" / L"windows" / L"EmbeddedBrowserWebView.dll",
                      version_folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll");
        HKEY key = nullptr;
        EXPECT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, kClientState, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        set(key, L"pv", L"120.0.2210.91");
        set(key, L"EBWebView", version_folder.wstring());
        RegCloseKey(key);
        // Must happen before the launcher starts, which is why the test constructs this object
        // before its Launcher.
        SetEnvironmentVariableW(L"ZORALT_STAND_IN_LOG", m_log.c_str());
    }
    ~StandInRuntime() {
        // The copied files go with m_dir, which is destroyed after this body.
        SetEnvironmentVariableW(L"ZORALT_STAND_IN_LOG", nullptr);
        RegDeleteTreeW(HKEY_CURRENT_USER, kClientState);
    }

    // The calls the host made, one per line.
    std::vector<std::string> calls() const {
        // Reads the log again on every call; before the host has written it the list is empty.
        std::vector<std::string> lines;
        std::istringstream text(read_text(m_log));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }
    bool called(std::string_view start) const {
        // True when any line starts with `start`, so a test can poll for one call with eventually.
        const auto lines = calls();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.starts_with(start); });
    }

private:
    static constexpr const wchar_t* kClientState =
        L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
    static void set(HKEY key, const wchar_t* name, const std::wstring& value) {
        // The size is in bytes and includes the terminating null: "120.0.2210.91" is 13
        // characters, so 28 bytes.
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
    // Declared before m_log, which is built from it.
    testing::TempDir m_dir;
    fs::path m_log;
};

TEST(WebView2Runtime, IsFoundBesideTheProgramOrWhereTheRegistrySays) {
    constexpr const wchar_t* kClientState =
        L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
    testing::TempDir dir;
    const fs::path program = dir.path() / L"program";
    const fs::path named = dir.path() / L"named";
    const fs::path local_root = fs::path(_wgetenv(L"LOCALAPPDATA")) / L"Microsoft" / L"EdgeWebView" / L"Application";
    const auto library_in = [](const fs::path& folder) {
        fs::create_directories(folder / L"EBWebView" / L"x64");
        std::ofstream(folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll") << "";
        return folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
    };
    const fs::path named_library = library_in(named);
    // The default location is LOCALAPPDATA\Microsoft\EdgeWebView\Application\<version>, which the
    // version-only case expects to be found.
    const fs::path default_library = library_in(local_root / L"121.0.1.2");
    fs::create_directories(program);

    const struct {
        const wchar_t* version;  // nothing: no value
        const wchar_t* folder;   // nothing: no value
        bool loader_beside;
        std::optional<fs::path> found;
    } cases[] = {
        {nullptr, nullptr, false, std::nullopt},
        {L"0.0.0.0", named.c_str(), false, std::nullopt},
        {L"", named.c_str(), false, std::nullopt},
        {L"120.0.2210.91", named.c_str(), false, named_library},
        {L"121.0.1.2", nullptr, false, default_library},
        {L"120.0.2210.91", (dir.path() / L"missing").c_str(), false, std::nullopt},
        {L"120.0.2210.91", named.c_str(), true, program / L"WebView2Loader.dll"},
    };
    // The loader case comes last because its WebView2Loader.dll stays in the program folder and
    // would change the result of any case after it.
    for (const auto& c : cases) {
        // Cases without a value show "(none)" in the trace.
        SCOPED_TRACE(from_wide(c.version ? c.version : L"(none)") + " " + from_wide(c.folder ? c.folder : L"(none)"));
        RegDeleteTreeW(HKEY_CURRENT_USER, kClientState);
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, kClientState, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        // Null means the value is left out; an empty string is still written, as 2 bytes holding
        // just the null.
        for (const auto& [name, value] : {std::pair{L"pv", c.version}, std::pair{L"EBWebView", c.folder}}) {
            if (value == nullptr) continue;
            RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                           static_cast<DWORD>((std::wcslen(value) + 1) * sizeof(wchar_t)));
        }
        RegCloseKey(key);
        if (c.loader_beside) std::ofstream(program / L"WebView2Loader.dll") << "";
        const auto runtime = find_webview2_runtime(program);
        if (c.found) {
            ASSERT_TRUE(runtime.ok()) << runtime.error();
            EXPECT_EQ(runtime->library, *c.found);
            EXPECT_EQ(runtime->kind,
                      c.loader_beside ? WebView2Runtime::Kind::loader : WebView2Runtime::Kind::installed);
        } else {
            ASSERT_FALSE(runtime.ok());
            EXPECT_EQ(runtime.error(), kNoWebView2Runtime);
        }
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, kClientState);
    // Removes the default library made under the user's LOCALAPPDATA, together with the
    // EdgeWebView folder.
    fs::remove_all(local_root.parent_path());  // EdgeWebView
}

TEST(WindowsLauncher, ThePageHostDrivesTheWebViewInItsOrder) {
    write_settings("Ctrl+Alt+F9", false);
    // Constructed before the Launcher, so the log variable and registry values are in place when
    // zoralt.exe starts, and destroyed after it has ended.
    StandInRuntime runtime;
    Launcher zoralt({"--minimized"}, build_folder() / L"zoralt.exe");
    // The stand-in's page subscribes last; its answer ends the page's script.
    ASSERT_TRUE(eventually([&] { return runtime.called(R"(PostWebMessageAsJson {"id":3,"ok":true,)"); }, 60s))
        << zoralt.errors();
    {
        // The second start makes the running launcher show its window, which produces the
        // spotlight-opened event awaited below.
        Launcher second({}, build_folder() / L"zoralt.exe");
        EXPECT_EQ(second.exit_code(60s), 0u);
    }
    ASSERT_TRUE(eventually(
        [&] { return runtime.called(R"(PostWebMessageAsJson {"handler":5,"event":{"event":"spotlight-opened",)"); }));

    const std::string profile = from_wide(web_view_profile_folder().value().wstring());
    const std::vector<std::string> expected = {
        "CreateWebViewEnvironmentWithOptionsInternal 1 0 " + profile + " no options background 00000000",
        "CreateCoreWebView2Controller window",
        "put_DefaultBackgroundColor 0 0 0 0",
        "put_Bounds 0 0 680 450",
        "put_IsVisible 1",
        "setting ContextMenus 0",
        "setting DevTools 0",
        "setting StatusBar 0",
        "setting ZoomControl 0",
        "setting HostObjects 0",
        "setting ScriptDialogs 0",
        "setting AcceleratorKeys 0",
        "add_NavigationStarting",
        "add_FrameNavigationStarting",
        "add_NewWindowRequested",
        "AddWebResourceRequestedFilter https://zoralt.example/* 0",
        "add_WebResourceRequested",
        "add_WebMessageReceived",
        "Navigate https://zoralt.example/index.html",
        "NavigationStarting https://zoralt.example/index.html allowed",
        "WebResourceRequested https://zoralt.example/index.html 200 ",
        R"(PostWebMessageAsJson {"id":1,"ok":true,"value":")" ZORALT_VERSION R"("})",
        "WebResourceRequested https://zoralt.example/missing.js 404 0 ",
        "NavigationStarting https://elsewhere.example/ cancelled",
        "NewWindowRequested handled",
        R"(PostWebMessageAsJson {"id":2,"ok":false,"value":"Requests are only accepted from the launcher page"})",
        R"(PostWebMessageAsJson {"id":3,"ok":true,)",
        "MoveFocus 0",
        R"(PostWebMessageAsJson {"handler":5,"event":{"event":"spotlight-opened",)",
    };
    // The expected list is checked as an ordered subsequence: each prefix is searched for from
    // just after the previous match, so other calls may come between them but none may come
    // earlier.
    const auto calls = runtime.calls();
    auto at = calls.begin();
    for (const auto& start : expected) {
        at = std::find_if(at, calls.end(), [&](const std::string& line) { return line.starts_with(start); });
        ASSERT_NE(at, calls.end()) << "missing, or out of order: " << start;
        ++at;
    }
    // The page comes with its type and its content security policy.
    const auto page = std::find_if(calls.begin(), calls.end(), [](const std::string& line) {
        return line.starts_with("WebResourceRequested https://zoralt.example/index.html 200 ");
    });
    EXPECT_NE(page->find("Content-Type: text/html|"), std::string::npos) << *page;
    EXPECT_NE(page->find("Content-Security-Policy: default-src 'none'; script-src 'self';"), std::string::npos)
        << *page;
    // The refused navigation is also recorded in the launcher's trace, not only in the host's log.
    EXPECT_NE(zoralt.trace().find("navigation-refused https://elsewhere.example/"), std::string::npos);
}

}  // namespace
}  // namespace zoralt
