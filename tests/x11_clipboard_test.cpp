#include "platform/linux/x11_clipboard.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "services/clipboard_service.h"
#include "services/image_service.h"
#include "support/clipboard_text_printer.h"
#include "support/temp_home.h"
#include "support/xvfb.h"

extern char** environ;

namespace zoralt {
namespace {

using namespace std::chrono_literals;
using testing::ScopedEnv;
using testing::TempDir;

// Texts up to this are read: more than the large texts below, for the transfer's sake.
constexpr std::size_t kAnySize = 64U << 20;

bool xclip_installed() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const auto end = std::min(dirs.find(':', start), dirs.size());
        if (::access((dirs.substr(start, end - start) + "/xclip").c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Starts a program with stdin from `input` (or /dev/null), stdout into `output_fd` (or
// /dev/null) and stderr to /dev/null. The caller reaps it.
pid_t spawn(const std::vector<std::string>& args, const std::string& input, int output_fd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
    if (output_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, output_fd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

void stop_and_reap(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// xclip holding `text` on CLIPBOARD, in the foreground (-quiet) so that it stays our child.
class XclipOwner {
public:
    /// Without a `target`, xclip offers the text types.
    XclipOwner(const TempDir& dir, const std::string& text, const std::string& target = "") {
        static int counter = 0;
        const auto file = dir.path() / ("clip-" + std::to_string(counter++));
        testing::write_text_file(file, text);
        std::vector<std::string> command = {"xclip", "-quiet", "-selection", "clipboard", "-i"};
        if (!target.empty()) command.insert(command.end() - 1, {"-t", target});
        m_pid = spawn(command, file.string(), -1);
        EXPECT_GT(m_pid, 0) << "xclip did not start";
    }
    ~XclipOwner() { stop_and_reap(m_pid); }
    XclipOwner(const XclipOwner&) = delete;
    XclipOwner& operator=(const XclipOwner&) = delete;

private:
    pid_t m_pid = -1;
};

// What `xclip -o -t target` prints, or nothing when it fails or takes more than five seconds.
std::optional<std::string> xclip_output(const std::string& target) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t pid = spawn({"xclip", "-selection", "clipboard", "-o", "-t", target}, "", fds[1]);
    ::close(fds[1]);
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    bool timed_out = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd readable{fds[0], POLLIN, 0};
        if (left <= 0 || ::poll(&readable, 1, static_cast<int>(left)) == 0) {
            timed_out = true;
            break;
        }
        char buffer[65536];
        const auto got = ::read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fds[0]);
    if (timed_out) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timed_out || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

// Forwards to the real clipboard and counts full reads.
class CountingClipboard : public Clipboard {
public:
    explicit CountingClipboard(std::shared_ptr<Clipboard> inner) : m_inner(std::move(inner)) {}
    std::optional<std::uint64_t> change_count() override { return m_inner->change_count(); }
    ClipboardText read_text(std::size_t max_bytes) override {
        ++reads;
        return m_inner->read_text(max_bytes);
    }
    Status write_text(const std::string& text) override { return m_inner->write_text(text); }

    int reads = 0;

private:
    std::shared_ptr<Clipboard> m_inner;
};

// At least `bytes` of numbered lines with non-ASCII letters, so a lost, doubled or reordered chunk
// shows.
std::string large_text(std::size_t bytes) {
    std::string text;
    text.reserve(bytes + 64);
    for (std::size_t line = 0; text.size() < bytes; ++line) text += "line " + std::to_string(line) + " héllo wörld\n";
    return text;
}

class X11ClipboardTest : public testing::XvfbTest {
protected:
    void SetUp() override {
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!xclip_installed()) GTEST_SKIP() << "xclip is not installed";
        m_display_env = std::make_unique<ScopedEnv>("DISPLAY", xvfb().display_name());
        m_clipboard = X11Clipboard::open(xvfb().display_name().c_str(), decode_clipboard_image);
        ASSERT_NE(m_clipboard, nullptr);
    }

    // Waits until the owner of CLIPBOARD has changed since `before`; answers the new count.
    std::uint64_t wait_for_change(std::uint64_t before) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto count = m_clipboard->change_count();
            if (count && *count != before) return *count;
            std::this_thread::sleep_for(10ms);
        }
        ADD_FAILURE() << "the clipboard's owner did not change";
        return before;
    }

    std::uint64_t count() { return m_clipboard->change_count().value_or(0); }

    TempDir m_dir;
    std::unique_ptr<ScopedEnv> m_display_env;
    std::shared_ptr<X11Clipboard> m_clipboard;
};

TEST(X11ClipboardOpen, WithoutDisplayGivesNothing) {
    ScopedEnv no_display("DISPLAY", std::nullopt);
    EXPECT_EQ(X11Clipboard::open(), nullptr);
}

TEST_F(X11ClipboardTest, ReadsWhatAnotherProgramCopiedAfterOneOwnerChange) {
    ASSERT_TRUE(m_clipboard->change_count().has_value());
    EXPECT_EQ(m_clipboard->read_text(kAnySize), ClipboardText::nothing()) << "nobody owns the clipboard yet";

    struct Case {
        std::string copied;
        std::string read;
    };
    const Case cases[] = {
        {"héllo wörld ✓", "héllo wörld ✓"},
        {"a\xff!\xc3", "a\xEF\xBF\xBD!\xEF\xBF\xBD"},
        {std::string("cut\0here", 8), "cut"},
    };
    // Each owner stays until the next has taken over, so its exit is no owner change of its own.
    std::vector<std::unique_ptr<XclipOwner>> owners;
    for (const auto& c : cases) {
        const auto before = count();
        owners.push_back(std::make_unique<XclipOwner>(m_dir, c.copied));
        wait_for_change(before);
        EXPECT_EQ(m_clipboard->read_text(kAnySize), ClipboardText::of(c.read));
        // xclip answered after it took the clipboard, so any other change it made came before.
        EXPECT_EQ(count(), before + 1);
    }
    // The owner's exit empties the clipboard, and that is a change too.
    const auto before = count();
    owners.clear();
    wait_for_change(before);
    EXPECT_EQ(m_clipboard->read_text(kAnySize), ClipboardText::nothing());
}

// xclip offers only the type it was given, but answers every request with its data.
TEST_F(X11ClipboardTest, AnImageOnTheClipboardIsNoText) {
    const auto before = count();
    XclipOwner owner(m_dir, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png");
    wait_for_change(before);
    EXPECT_EQ(m_clipboard->read_text(kAnySize), ClipboardText::nothing());
}

TEST_F(X11ClipboardTest, WaitingForAChangeSleepsUntilAnotherProgramCopies) {
    const auto seen = count();
    auto start = std::chrono::steady_clock::now();
    m_clipboard->wait_for_change(seen, 300ms);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 280ms) << "an unchanged clipboard is waited for";

    // A limit no copy takes anywhere near: returning before it means the copy ended the wait.
    constexpr auto kLongWait = 60s;
    std::unique_ptr<XclipOwner> owner;
    std::thread copier([&] {
        std::this_thread::sleep_for(300ms);
        owner = std::make_unique<XclipOwner>(m_dir, "copied while waiting");
    });
    start = std::chrono::steady_clock::now();
    m_clipboard->wait_for_change(seen, kLongWait);
    const auto waited = std::chrono::steady_clock::now() - start;
    copier.join();
    EXPECT_LT(waited, kLongWait) << "the new owner ends the wait";
    EXPECT_NE(count(), seen);
}

TEST_F(X11ClipboardTest, LargeTextArrivesWholeThroughIncr) {
    const auto text = large_text(10U << 20);
    const auto before = count();
    XclipOwner owner(m_dir, text);
    wait_for_change(before);
    const auto read = m_clipboard->read_text(kAnySize);
    ASSERT_EQ(read.outcome, ClipboardText::Outcome::text);
    EXPECT_EQ(read.text.size(), text.size());
    EXPECT_TRUE(read.text == text);  // not EXPECT_EQ: its diff of two 10 MB texts would exhaust memory
}

TEST_F(X11ClipboardTest, TextsAboveTheSizeAskedForAreNotRead) {
    constexpr std::size_t kLimit = 3U << 20;  // more than one chunk: xclip sends it through INCR
    struct Case {
        std::size_t size;
        bool read;
    };
    const Case cases[] = {{kLimit, true}, {kLimit + 1, false}};
    for (const auto& c : cases) {
        const std::string text(c.size, 'a');
        const auto before = count();
        XclipOwner owner(m_dir, text);
        wait_for_change(before);
        EXPECT_EQ(m_clipboard->read_text(kLimit), c.read ? ClipboardText::of(text) : ClipboardText::nothing())
            << c.size << " bytes";
    }
}

TEST_F(X11ClipboardTest, MonitorReadsAnUnchangedLargeClipboardOnlyOnce) {
    auto counting = std::make_shared<CountingClipboard>(m_clipboard);
    ClipboardService service(m_dir.path() / "data", counting);
    auto state = service.monitor_state();

    const auto text = large_text(ClipboardHistory::kMaxTextBytes - 100);
    const auto before = count();
    XclipOwner owner(m_dir, text);
    wait_for_change(before);

    const auto cpu_ms = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    };
    const double before_first = cpu_ms();
    EXPECT_TRUE(run_monitor_cycle(state));
    const double before_idle = cpu_ms();
    int recorded_later = 0;
    for (int cycle = 1; cycle < 30; ++cycle) recorded_later += run_monitor_cycle(state) ? 1 : 0;
    const double after_idle = cpu_ms();
    // A figure to report, not a limit: CPU time varies too much between machines to assert on.
    std::cout << text.size() / 1'000'000 << " MB clipboard: first monitor cycle (read and record) "
              << before_idle - before_first << " ms CPU; 29 further cycles " << after_idle - before_idle << " ms CPU\n";
    RecordProperty("idle_cycles_cpu_ms", std::to_string(after_idle - before_idle));

    EXPECT_EQ(recorded_later, 0);
    EXPECT_EQ(counting->reads, 1);
    // Compared as a flag: gtest's line diff of two 10 MB texts would exhaust memory.
    const auto newest = service.history().newest_content();
    EXPECT_TRUE(newest == text) << "recorded " << newest.value_or("").size() << " of " << text.size() << " bytes";

    // A new copy is read and recorded at the next cycle.
    const auto held = count();
    XclipOwner next(m_dir, "next copy");
    wait_for_change(held);
    EXPECT_TRUE(run_monitor_cycle(state));
    EXPECT_EQ(counting->reads, 2);
    EXPECT_EQ(service.history().newest_content(), "next copy");
}

TEST_F(X11ClipboardTest, WrittenTextIsServedInEveryTextFormat) {
    ASSERT_TRUE(m_clipboard->write_text("héllo").ok());

    struct Case {
        const char* target;
        std::string expected;
    };
    const Case cases[] = {
        {"UTF8_STRING", "héllo"},
        {"text/plain;charset=utf-8", "héllo"},
        {"TEXT", "héllo"},
        {"STRING", "h\xe9llo"},
    };
    for (const auto& c : cases) EXPECT_EQ(xclip_output(c.target), c.expected) << c.target;
    const auto targets = xclip_output("TARGETS");
    ASSERT_TRUE(targets.has_value());
    EXPECT_NE(targets->find("UTF8_STRING"), std::string::npos) << *targets;

    // The monitor reads our own text through a connection of its own.
    EXPECT_EQ(m_clipboard->read_text(kAnySize), ClipboardText::of("héllo"));
}

TEST_F(X11ClipboardTest, LargeWrittenTextIsServedThroughIncrUntilAnotherProgramCopies) {
    const auto text = large_text(5U << 20);
    ASSERT_TRUE(m_clipboard->write_text(text).ok());
    const auto read = m_clipboard->read_text(kAnySize);
    ASSERT_EQ(read.outcome, ClipboardText::Outcome::text);
    EXPECT_EQ(read.text.size(), text.size());
    EXPECT_TRUE(read.text == text);
    const auto printed = xclip_output("UTF8_STRING");
    ASSERT_TRUE(printed.has_value());
    EXPECT_TRUE(*printed == text) << "xclip received " << printed->size() << " bytes";

    const auto before = count();
    XclipOwner other(m_dir, "copied elsewhere");
    wait_for_change(before);
    EXPECT_EQ(m_clipboard->read_text(kAnySize), ClipboardText::of("copied elsewhere"));

    // Copying again takes the clipboard back.
    ASSERT_TRUE(m_clipboard->write_text("mine again").ok());
    EXPECT_EQ(xclip_output("UTF8_STRING"), "mine again");
}

}  // namespace
}  // namespace zoralt
