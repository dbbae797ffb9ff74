// Images another program put on the X11 clipboard, read back through the image service.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/linux/x11_clipboard.h"
#include "services/image_codecs.h"
#include "services/image_service.h"
#include "support/base64.h"
#include "support/child_process.h"
#include "support/temp_home.h"
#include "support/test_images.h"
#include "support/xvfb.h"

namespace zoralt {
namespace {

using namespace std::chrono_literals;
using testing::gradient_image;
using testing::program_installed;
using testing::Rgba;
using testing::rgba_image;
using testing::TempDir;

// xclip holding a file's bytes on CLIPBOARD under one target, in the foreground (-quiet) so that
// it stays our child until we end it.
class XclipOwner {
public:
    // Spawns xclip with stdin read from `file` and stdout and stderr sent to /dev/null, searching
    // PATH through posix_spawnp. On a failed spawn, m_pid becomes -1, so the destructor has no
    // child to stop. The argv pointers come from `args`, which outlives the spawn call.
    XclipOwner(const std::filesystem::path& file, const std::string& target) {
        const std::string input = file.string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args{"xclip", "-quiet", "-selection", "clipboard", "-t", target, "-i"};
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, "xclip", &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_GT(m_pid, 0) << "xclip did not start";
    }
    // Sends SIGTERM and then waits, retrying when waitpid is interrupted, so the child is reaped
    // rather than left as a zombie.
    ~XclipOwner() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Copying is deleted because two copies would each kill and reap the same pid.
    XclipOwner(const XclipOwner&) = delete;
    XclipOwner& operator=(const XclipOwner&) = delete;

private:
    pid_t m_pid = -1;
};

class X11ClipboardImageTest : public testing::XvfbTest {
protected:
    // Exports DISPLAY before any copy, because xclip inherits this process's environment through
    // `environ` and must reach the test's private server.
    void SetUp() override {
        XvfbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (!program_installed("xclip")) GTEST_SKIP() << "xclip is not installed";
        m_display_env = std::make_unique<testing::ScopedEnv>("DISPLAY", xvfb().display_name());
        m_clipboard = X11Clipboard::open(xvfb().display_name().c_str(), decode_clipboard_image);
        ASSERT_NE(m_clipboard, nullptr);
    }

    // Puts `bytes` on the clipboard under `target` and waits until the server says so.
    std::unique_ptr<XclipOwner> copy(const std::string& bytes, const std::string& target) {
        // The running m_files counter gives each copy a file of its own, for example copied-0 and
        // then copied-1.
        const auto file = m_dir.path() / ("copied-" + std::to_string(m_files++));
        testing::write_text_file(file, bytes);
        // Records the count from before xclip starts, so only a change made after that point ends
        // the wait below; a missing count reads as 0.
        const auto before = m_clipboard->change_count().value_or(0);
        auto owner = std::make_unique<XclipOwner>(file, target);
        // Polls every 10 ms for at most 5 seconds.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (m_clipboard->change_count().value_or(0) == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        // EXPECT rather than ASSERT, so the owner is still returned and is reaped by its
        // destructor even on failure.
        EXPECT_NE(m_clipboard->change_count().value_or(0), before) << "the clipboard's owner did not change";
        return owner;
    }

    TempDir m_dir;
    std::unique_ptr<testing::ScopedEnv> m_display_env;  // for xclip
    int m_files = 0;
    std::shared_ptr<X11Clipboard> m_clipboard;
};

TEST_F(X11ClipboardImageTest, ImageCopiedAsPngIsReadIntoTheRecordAndTheLoader) {
    // Noise makes a PNG of several megabytes, which xclip sends in INCR chunks.
    std::mt19937 noise(7);
    // Each pixel takes three bytes of one random word and full alpha; the seeded generator makes
    // the image the same on every run.
    const Image image = rgba_image(1920, 1080, [&](std::uint32_t, std::uint32_t) {
        const auto n = noise();
        return Rgba{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n >> 16),
                    255};
    });
    const std::string png = encode_png(image).value();
    // 4U << 20 is 4194304 bytes.
    ASSERT_GT(png.size(), 4U << 20);
    // The owner is held until the test ends, so the clipboard stays served while the service reads
    // it.
    const auto owner = copy(png, "image/png");

    ImageService service(m_clipboard, nullptr);
    const auto record = service.get_clipboard_image();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->width, 1920u);
    EXPECT_EQ(record->height, 1080u);
    // 1920 × 1080 × 4 bytes = 8294400, and 8294400 / 1048576 ≈ 7.91, which gives the size string.
    EXPECT_EQ(record->size_bytes, 8294400u);
    EXPECT_EQ(record->size_str, "7.91 MB");
    // Skips a fixed 22-character prefix of the preview string and base64-decodes the rest.
    const auto preview = decode_image(decode_base64(record->preview_base64.substr(22)).value());
    ASSERT_TRUE(preview.ok());
    EXPECT_EQ(preview->width, 320u);
    // 320 × 180 is one sixth of each side, so the 16:9 shape is kept.
    EXPECT_EQ(preview->height, 180u);

    // With no path given, the image comes from the clipboard, as the error text checked in the
    // next test shows.
    const auto loaded = service.load_image(std::nullopt);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_TRUE(loaded->samples == image.samples) << "the pixels changed on the way";
}

TEST_F(X11ClipboardImageTest, OtherImageTargetsAreReadAndTextIsNoImage) {
    // A bitmap offered only as image/bmp, as some programs do.
    std::string bmp = "BM";
    // Appends `v` low byte first, so 62 becomes the bytes 62, 0, 0, 0.
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bmp += static_cast<char>(v >> (8 * i));
    };
    u32(14 + 40 + 8), u32(0), u32(14 + 40), u32(40), u32(2), u32(1);
    bmp += std::string("\x01\x00\x18\x00", 4);
    u32(0), u32(8), u32(0), u32(0), u32(0), u32(0);
    bmp += std::string("\x00\x00\xFF\x00\xFF\x00\x00\x00", 8);  // red, green; two bytes of padding
    // Each owner stays until the next has taken over, so its exit is no change of its own.
    std::vector<std::unique_ptr<XclipOwner>> owners;
    owners.push_back(copy(bmp, "image/bmp"));
    // Reads through the clipboard directly, bypassing the service.
    const auto read = m_clipboard->read_image();
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->width, 2u);
    EXPECT_EQ(read->rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 255, 0, 255}));

    // The text owner takes over from the bitmap owner, which is still held in `owners`.
    owners.push_back(copy("just words", "UTF8_STRING"));
    ImageService service(m_clipboard, nullptr);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(service.get_clipboard_image(), std::nullopt);
    // A clipboard that offers only text must be reported as holding no image within a second.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_EQ(service.load_image(std::nullopt).error(), "No image found on system clipboard");

    // Offered as an image, but the data is not one.
    owners.push_back(copy("GIF89a and so on", "image/gif"));
    // The owner offers an image target, but its bytes fail to decode, which yields the conversion
    // error.
    EXPECT_EQ(m_clipboard->read_image().error(), kClipboardConversionFailed);
}

}  // namespace
}  // namespace zoralt
