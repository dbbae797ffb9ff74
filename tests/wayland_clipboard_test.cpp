// The Wayland clipboard against a private headless sway: copies made by native programs
// (wl-copy), the rules the X11 clipboard follows (secret marker, size limit, no re-read of an
// unchanged clipboard), and what the launcher copies as native programs paste it (wl-paste).
#include "platform/linux/wayland_clipboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/desktop_clipboard.h"
#include "services/clipboard_history.h"
#include "services/clipboard_service.h"
#include "services/image_codecs.h"
#include "services/image_service.h"
#include "support/child_process.h"
#include "support/clipboard_text_printer.h"
#include "support/eventually.h"
#include "support/sway_session.h"
#include "support/temp_home.h"
#include "support/test_images.h"

namespace zoralt {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::eventually;
using testing::run_program;
using testing::TempDir;
using testing::write_text_file;

class WaylandClipboardTest : public testing::SwaySessionTest {
protected:
    // Without XWayland: its bridge of the clipboard to X11 may ask the copying program for data,
    // and these tests count who reads what.
    testing::SwaySession::Options session_options() const override {
        return {.extra_config = {}, .xwayland = false, .timeout = 20s};
    }

    void SetUp() override {
        SwaySessionTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_clipboard = open_clipboard();
        ASSERT_NE(m_clipboard, nullptr) << "sway offers a data-control manager; its log:\n" << sway().log();
    }

    std::shared_ptr<WaylandClipboard> open_clipboard() const {
        return WaylandClipboard::open((sway().runtime_dir() / sway().wayland_display()).c_str(),
                                      decode_clipboard_image);
    }

    // A native program holding `input` (a file's content, or the text itself) on the clipboard
    // until the test ends; returns once the clipboard under test has seen the change.
    std::unique_ptr<ChildProcess> wl_copy(const std::vector<std::string>& options, const std::string& input) {
        const auto file = sway().folder() / ("copied-" + std::to_string(m_copies++));
        write_text_file(file, input);
        std::string command = "exec wl-copy --foreground";
        for (const auto& option : options) command += " " + option;
        const auto before = *m_clipboard->change_count();
        auto owner = std::make_unique<ChildProcess>(
            std::vector<std::string>{"sh", "-c", command + " < \"$0\"", file.string()}, sway().client_options());
        EXPECT_TRUE(eventually([&] { return *m_clipboard->change_count() != before; })) << "the copy was not announced";
        return owner;
    }

    std::string wl_paste() const { return run_program({"wl-paste", "--no-newline"}, sway().client_env(), 10s).out; }

    std::shared_ptr<WaylandClipboard> m_clipboard;
    int m_copies = 0;
};

// What a copy leaves, as read for the history: whatever the program copying, the rules are the
// X11 clipboard's.
TEST_F(WaylandClipboardTest, NativeCopiesAreReadByTheRulesOfTheHistory) {
    const std::string large(64 * 1024, 'x');
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string copied;
        std::size_t max_bytes;
        ClipboardText expected;
    };
    const Case cases[] = {
        {"plain text", {}, "héllo wörld", 1000, ClipboardText::of("héllo wörld")},
        {"a text cut at its NUL", {}, std::string("before\0after", 12), 1000, ClipboardText::of("before")},
        {"invalid UTF-8 made valid",
         {},
         "a\xff"
         "b",
         1000,
         ClipboardText::of("a\xEF\xBF\xBD"
                           "b")},
        {"a text above the limit", {}, large, large.size() - 1, ClipboardText::nothing()},
        {"a text at the limit", {}, large, large.size(), ClipboardText::of(large)},
        {"an image, no text offered", {"--type", "image/png"}, "\x89PNG\r\n\x1a\n", 1000, ClipboardText::nothing()},
    };
    // Each copy replaces the one before, whose program then ends by itself: ending it here
    // instead would empty the clipboard, maybe only once the next copy is there.
    std::vector<std::unique_ptr<ChildProcess>> owners;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        owners.push_back(wl_copy(c.options, c.copied));
        EXPECT_EQ(m_clipboard->read_text(c.max_bytes), c.expected);
    }
}

TEST_F(WaylandClipboardTest, PasswordManagerSecretIsNotTaken) {
    // Another program of ours stands for the password manager: it offers the hint with the text.
    const auto manager = open_clipboard();
    ASSERT_NE(manager, nullptr);
    const auto before = *m_clipboard->change_count();
    const std::string hint[] = {kPasswordManagerHint};
    ASSERT_TRUE(manager->write_text_offering("hunter2", hint).ok());
    ASSERT_TRUE(eventually([&] { return *m_clipboard->change_count() != before; }));
    EXPECT_EQ(m_clipboard->read_text(1000), ClipboardText::nothing());
    // The text itself is on the clipboard for programs that paste it.
    EXPECT_EQ(wl_paste(), "hunter2");
}

// The monitor's first cycle after a copy records it; later ones find the count unchanged and
// read nothing, until the next copy moves it exactly once.
TEST_F(WaylandClipboardTest, EachCopyIsCountedOnceAndRecordedOnce) {
    TempDir folder;
    auto history = std::make_shared<ClipboardHistory>(folder.path() / "history.json");
    ClipboardMonitorState state{m_clipboard,
                                history,
                                std::make_shared<LastSeenText>(),
                                [] { return 1; },
                                [] { return std::string("id"); },
                                std::nullopt,
                                std::nullopt,
                                0};
    const auto first = wl_copy({}, "first copy");
    const auto seen = m_clipboard->change_count();
    EXPECT_TRUE(run_monitor_cycle(state));
    EXPECT_EQ(state.last_change_count, seen);
    for (int cycle = 0; cycle < 3; ++cycle) EXPECT_FALSE(run_monitor_cycle(state));
    EXPECT_EQ(m_clipboard->change_count(), seen);

    const auto second = wl_copy({}, "second copy");
    EXPECT_EQ(*m_clipboard->change_count(), *seen + 1);
    EXPECT_TRUE(run_monitor_cycle(state));
    const auto items = history->items();
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items.front().content, "second copy");
}

TEST_F(WaylandClipboardTest, LauncherCopiesArePastedByNativePrograms) {
    const std::string text = "from the launcher ✓ " + std::string(200 * 1024, 'y');
    ASSERT_TRUE(m_clipboard->write_text(text).ok());
    EXPECT_EQ(wl_paste(), text);
    // A second copy replaces the first, for us as for others.
    ASSERT_TRUE(m_clipboard->write_text("second").ok());
    EXPECT_EQ(wl_paste(), "second");
    EXPECT_EQ(m_clipboard->read_text(1000), ClipboardText::of("second"));
    // A native copy replaces what we served.
    const auto owner = wl_copy({}, "native");
    EXPECT_EQ(m_clipboard->read_text(1000), ClipboardText::of("native"));
}

TEST_F(WaylandClipboardTest, ImageCopiesAreReadAsImages) {
    const auto png = encode_png(testing::gradient_image(7, 5)).value();
    const auto owner = wl_copy({"--type", "image/png"}, png);
    const auto image = m_clipboard->read_image();
    ASSERT_TRUE(image.ok()) << image.error();
    EXPECT_EQ(image.value().width, 7U);
    EXPECT_EQ(image.value().height, 5U);
    EXPECT_EQ(image.value().rgba.size(), 4U * 7 * 5);

    const auto text_owner = wl_copy({}, "no image here");
    EXPECT_FALSE(m_clipboard->read_image().ok());
}

TEST_F(WaylandClipboardTest, DesktopChoosesTheWaylandClipboardWhereTheCompositorOffersIt) {
    testing::SessionEnvironment session(sway());
    const auto chosen = open_desktop_clipboard(decode_clipboard_image);
    EXPECT_NE(std::dynamic_pointer_cast<WaylandClipboard>(chosen), nullptr);
}

// A compositor that goes away leaves a clipboard that says so: copies fail, and the monitor's wait
// ends rather than sleeping on a connection that will never speak again.
TEST_F(WaylandClipboardTest, CompositorGoneFailsCopiesAndEndsWaits) {
    const auto seen = *m_clipboard->change_count();
    stop_session();
    EXPECT_TRUE(eventually([&] { return !m_clipboard->write_text("after").ok(); }));
    auto waited = std::async(std::launch::async, [&] { m_clipboard->wait_for_change(seen, 60s); });
    EXPECT_EQ(waited.wait_for(10s), std::future_status::ready);
}

TEST(WaylandClipboardWithoutCompositor, OpensNothing) {
    TempDir runtime;
    testing::ScopedEnv runtime_dir("XDG_RUNTIME_DIR", runtime.path().string());
    testing::ScopedEnv wayland_display("WAYLAND_DISPLAY", "wayland-1");
    testing::ScopedEnv display("DISPLAY", std::nullopt);
    EXPECT_EQ(WaylandClipboard::open(), nullptr);
    EXPECT_EQ(open_desktop_clipboard(decode_clipboard_image), nullptr);
}

}  // namespace
}  // namespace zoralt
