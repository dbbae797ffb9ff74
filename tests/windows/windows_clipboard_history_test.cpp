// The clipboard history end to end under Wine: texts that an X program (xclip, started from here
// as the Unix program it is) puts on the X clipboard reach the Windows clipboard through Wine, the
// clipboard monitor records them as the launcher runs it, and zoralt-call.exe reads them back
// from the data folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/backend.h"
#include "platform/windows/hotkey_shortcut.h"
#include "platform/windows/win32_clipboard.h"
#include "platform/windows/win32_program_starter.h"
#include "platform/windows/win32_text.h"
#include "platform/windows/windows_platform.h"
#include "services/image_service.h"
#include "support/eventually.h"
#include "support/json.h"

namespace zoralt {
namespace {

using namespace std::chrono_literals;

std::filesystem::path self_path() {
    std::array<wchar_t, MAX_PATH> self{};
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    return std::filesystem::path(std::wstring(self.data(), length));
}

// zoralt-call.exe at the top of the build tree, two folders above this program; its answer.
std::string call(const std::string& command) {
    const auto program = self_path().parent_path().parent_path().parent_path() / L"zoralt-call.exe";
    auto outcome = Win32ProgramStarter().run({from_wide(program.wstring()), {command, "{}"}}, 120s);
    EXPECT_TRUE(outcome.ok()) << outcome.error();
    if (!outcome.ok()) return {};
    EXPECT_EQ(outcome->exit_code, 0) << outcome->output;
    auto& text = outcome->output;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Wine's own path conversions (a Windows system has neither): the Unix path of a Windows path,
// and the Windows path of a Unix one. Both answer memory of the process heap.
template <class Function>
Function wine_function(const char* name) {
    // Through the generic function type, which any function pointer may be cast to and from.
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name)));
}
std::optional<std::string> unix_path_of(const std::filesystem::path& path) {
    using ToUnix = char*(CDECL*)(const wchar_t*);
    const auto convert = wine_function<ToUnix>("wine_get_unix_file_name");
    char* converted = convert != nullptr ? convert(path.c_str()) : nullptr;
    if (converted == nullptr) return std::nullopt;
    std::string unix_path(converted);
    HeapFree(GetProcessHeap(), 0, converted);
    return unix_path;
}
std::optional<std::filesystem::path> windows_path_of(const char* unix_path) {
    using ToWindows = wchar_t*(CDECL*)(const char*);
    const auto convert = wine_function<ToWindows>("wine_get_dos_file_name");
    wchar_t* converted = convert != nullptr ? convert(unix_path) : nullptr;
    if (converted == nullptr) return std::nullopt;
    std::filesystem::path path(converted);
    HeapFree(GetProcessHeap(), 0, converted);
    return path;
}

// Another program emptying the clipboard, which also takes the X clipboard from its X owner.
void empty_clipboard_as_another_program() {
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(OpenClipboard(window));
    EmptyClipboard();
    CloseClipboard();
    DestroyWindow(window);
}

class WindowsClipboardHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto xclip = windows_path_of("/usr/bin/xclip");
        if (!xclip || !std::filesystem::exists(*xclip)) GTEST_SKIP() << "needs Wine and xclip on its Unix side";
        m_xclip = *xclip;
        m_folder = std::filesystem::temp_directory_path() / L"zoralt-clipboard-history-test";
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override {
        if (m_folder.empty()) return;
        // Whichever xclip holds the X clipboard gives it up to this, and ends.
        empty_clipboard_as_another_program();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // xclip puts the file's text on the X clipboard and serves it in the background until
    // another program takes the clipboard: the next copy's xclip, or TearDown.
    void copy_on_the_x_side(const std::string& text) {
        const auto file = m_folder / (L"copy-" + std::to_wstring(m_copies++) + L".txt");
        std::ofstream(file, std::ios::binary) << text;
        const auto unix_file = unix_path_of(file);
        ASSERT_TRUE(unix_file);
        // Wine's CreateProcessW starts a Unix program as it starts a Windows one. Started, not
        // run: nothing here needs its end, and a run was seen to wait out its whole limit on it.
        const auto started =
            Win32ProgramStarter().start({from_wide(m_xclip.wstring()), {"-selection", "clipboard", "-i", *unix_file}});
        ASSERT_TRUE(started.ok()) << started.error();
    }

    std::filesystem::path m_xclip;
    std::filesystem::path m_folder;
    int m_copies = 0;
};

TEST_F(WindowsClipboardHistoryTest, TextsCopiedOnTheXSideAreRecordedNewestFirstWithoutDuplicates) {
    // A history of this test's copies alone: the file emptied, the clipboard holding no text.
    EXPECT_EQ(call("clear_clipboard_history"), "null");
    empty_clipboard_as_another_program();

    // The monitor as the launcher runs it, on this program's own backend.
    Backend backend(make_windows_platform(std::make_unique<HotKeyShortcut>(nullptr)));
    auto& service = backend.start_clipboard_service(Win32Clipboard::open(decode_clipboard_image), false);
    ASSERT_TRUE(service.history().items().empty());
    service.start_monitor();

    // Each copy is waited for before the next, or the monitor could see only the last of them.
    const auto newest = [&] {
        const auto items = service.history().items();
        return items.empty() ? std::string() : items.front().content;
    };
    for (const std::string text : {"alpha Grüße", "beta 東京", "alpha Grüße", "gamma"}) {
        SCOPED_TRACE(text);
        copy_on_the_x_side(text);
        EXPECT_TRUE(testing::eventually([&] { return newest() == text; }, 30s)) << "newest: " << newest();
    }

    std::vector<std::string> contents;
    for (const auto& item : Json::parse(call("get_clipboard_history"))) contents.push_back(item["content"]);
    EXPECT_EQ(contents, (std::vector<std::string>{"gamma", "alpha Grüße", "beta 東京"}));
}

}  // namespace
}  // namespace zoralt
