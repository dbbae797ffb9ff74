// The Windows clipboard with the real calls, under Wine: our text read back, what other programs
// place (and mark as not for monitors), the size bound, a clipboard held open by someone else, and
// change detection without opening the clipboard.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/win32_clipboard.h"
#include "platform/windows/win32_text.h"

namespace zoralt {
namespace {

using namespace std::chrono_literals;

// Another program's way of placing text: its own window, CF_UNICODETEXT and any extra formats
// with the DWORD values given.
void place_as_another_program(const std::wstring& text, const std::vector<std::pair<const wchar_t*, DWORD>>& marks) {
    std::thread([&] {
        HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(OpenClipboard(window));
        EmptyClipboard();
        const auto put = [](UINT format, const void* bytes, size_t size) {
            HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
            std::memcpy(GlobalLock(memory), bytes, size);
            GlobalUnlock(memory);
            EXPECT_NE(SetClipboardData(format, memory), nullptr);
        };
        put(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        for (const auto& [name, value] : marks) put(RegisterClipboardFormatW(name), &value, sizeof(value));
        CloseClipboard();
        DestroyWindow(window);
    }).join();
}

class WindowsClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_clipboard = Win32Clipboard::open();
        ASSERT_NE(m_clipboard, nullptr);
    }
    std::shared_ptr<Win32Clipboard> m_clipboard;
};

TEST_F(WindowsClipboardTest, OurTextReadsBackAndEachWriteChangesTheCount) {
    const auto before = m_clipboard->change_count();
    ASSERT_TRUE(before);
    const std::string text = "Grüße aus 東京 \xF0\x9F\x9A\x80\nzweite Zeile";
    ASSERT_TRUE(m_clipboard->write_text(text).ok());
    const auto after = m_clipboard->change_count();
    EXPECT_NE(after, before);
    EXPECT_EQ(m_clipboard->read_text(1 << 20), ClipboardText::of(text));
    // Reading changes nothing.
    EXPECT_EQ(m_clipboard->change_count(), after);
}

TEST_F(WindowsClipboardTest, TextOfOtherProgramsIsReadUnlessMarkedForNoMonitor) {
    const struct {
        const char* name;
        std::wstring text;
        std::vector<std::pair<const wchar_t*, DWORD>> marks;
        ClipboardText read;
    } cases[] = {
        {"plain", L"copied elsewhere", {}, ClipboardText::of("copied elsewhere")},
        {"cut at the first NUL", std::wstring(L"before\0after", 12), {}, ClipboardText::of("before")},
        {"an unpaired surrogate", std::wstring{L'a', wchar_t(0xD800), L'b'}, {}, ClipboardText::of("a\uFFFDb")},
        {"excluded from monitors",
         L"hunter2",
         {{L"ExcludeClipboardContentFromMonitorProcessing", 0}},
         ClipboardText::nothing()},
        {"not for the clipboard history", L"hunter2", {{L"CanIncludeInClipboardHistory", 0}}, ClipboardText::nothing()},
        {"allowed in the clipboard history",
         L"fine",
         {{L"CanIncludeInClipboardHistory", 1}},
         ClipboardText::of("fine")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        place_as_another_program(c.text, c.marks);
        EXPECT_EQ(m_clipboard->read_text(1 << 20), c.read);
    }
}

TEST_F(WindowsClipboardTest, ATextAboveTheBoundIsNotTaken) {
    place_as_another_program(L"ÄÄÄÄ", {});  // 4 units, 8 bytes of UTF-8
    EXPECT_EQ(m_clipboard->read_text(8), ClipboardText::of("ÄÄÄÄ"));
    EXPECT_EQ(m_clipboard->read_text(7), ClipboardText::nothing());
    EXPECT_EQ(m_clipboard->read_text(3), ClipboardText::nothing());
}

TEST_F(WindowsClipboardTest, AClipboardHeldOpenByAnotherIsAFailureNotNothing) {
    std::promise<void> opened;
    std::promise<void> release;
    std::thread holder([&] {
        HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_TRUE(OpenClipboard(window));
        opened.set_value();
        release.get_future().wait();
        CloseClipboard();
        DestroyWindow(window);
    });
    opened.get_future().wait();
    EXPECT_EQ(m_clipboard->read_text(1 << 20), ClipboardText::failure());
    const auto written = m_clipboard->write_text("later");
    release.set_value();
    holder.join();
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), kClipboardOccupied);
    EXPECT_TRUE(m_clipboard->write_text("later").ok());
}

TEST_F(WindowsClipboardTest, AWaitingMonitorWakesAtAnotherProgramsCopy) {
    const auto seen = m_clipboard->change_count().value();
    std::thread copier([] {
        std::this_thread::sleep_for(200ms);
        place_as_another_program(L"new", {});
    });
    const auto started = std::chrono::steady_clock::now();
    // The limit is far above the copy's moment: returning well before it is the wake-up.
    m_clipboard->wait_for_change(seen, 60s);
    const auto waited = std::chrono::steady_clock::now() - started;
    copier.join();
    EXPECT_NE(m_clipboard->change_count().value(), seen);
    EXPECT_LT(waited, 30s);
}

}  // namespace
}  // namespace zoralt
