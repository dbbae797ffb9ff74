// The Windows clipboard with the real calls, under Wine: our text read back, what other programs
// place (and mark as not for monitors), the size bound, a clipboard held open by someone else,
// change detection without opening the clipboard, and the images other programs place as a PNG
// file or a bitmap.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/win32_clipboard.h"
#include "platform/windows/win32_text.h"
#include "services/image_codecs.h"
#include "services/image_service.h"

namespace zoralt {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// One format's data as another program places it.
struct Placed {
    // A predefined format such as CF_DIB, or a number from RegisterClipboardFormatW.
    UINT format;
    std::string bytes;
};

// Another program's way of placing data: its own window, the clipboard emptied, then each format.
void place_as_another_program(const std::vector<Placed>& formats) {
    // A separate thread with its own message-only window, as another program would use; join means
    // the data is in place before the caller reads.
    std::thread([&] {
        HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(OpenClipboard(window));
        // Emptying first drops earlier formats, so each case holds only the formats it lists.
        EmptyClipboard();
        for (const auto& [format, bytes] : formats) {
            // Movable global memory, the kind SetClipboardData takes; the bytes are copied in
            // before the handle is handed over.
            HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
            std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
            GlobalUnlock(memory);
            EXPECT_NE(SetClipboardData(format, memory), nullptr);
        }
        CloseClipboard();
        DestroyWindow(window);
    }).join();
}

template <class T>
std::string bytes_of(const T& value) {
    // The object's raw bytes, used for bitmap headers, masks and DWORD marks.
    return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
}

// CF_UNICODETEXT and any extra formats with the DWORD values given.
void place_as_another_program(const std::wstring& text, const std::vector<std::pair<const wchar_t*, DWORD>>& marks) {
    // Takes size + 1 wide characters, so the terminating NUL is part of the data.
    std::vector<Placed> formats{{CF_UNICODETEXT, std::string(reinterpret_cast<const char*>(text.c_str()),
                                                             (text.size() + 1) * sizeof(wchar_t))}};
    // Each mark is a registered format holding a four-byte DWORD, such as
    // CanIncludeInClipboardHistory with 0.
    for (const auto& [name, value] : marks) formats.push_back({RegisterClipboardFormatW(name), bytes_of(value)});
    place_as_another_program(formats);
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
    // The argument to read_text is a bound in UTF-8 bytes; 1 << 20 is one mebibyte, far above this
    // text.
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
    // Each case replaces the whole clipboard, so no case sees another case's marks.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        place_as_another_program(c.text, c.marks);
        // The first NUL ends the text, an unpaired surrogate becomes U+FFFD, and either mark with
        // value 0 turns the text into nothing, while CanIncludeInClipboardHistory with 1 lets it
        // through.
        EXPECT_EQ(m_clipboard->read_text(1 << 20), c.read);
    }
}

TEST_F(WindowsClipboardTest, ATextAboveTheBoundIsNotTaken) {
    place_as_another_program(L"ÄÄÄÄ", {});  // 4 units, 8 bytes of UTF-8
    // Each Ä is one UTF-16 unit but two UTF-8 bytes: a bound of 8 takes all four, while 7 or 3
    // gives nothing rather than a shortened prefix.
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
    // Reading and writing both happen while the holder has the clipboard open and before it is
    // released.
    opened.get_future().wait();
    // A busy clipboard reads as failure, which is kept apart from nothing so a caller can tell
    // busy from empty.
    EXPECT_EQ(m_clipboard->read_text(1 << 20), ClipboardText::failure());
    const auto written = m_clipboard->write_text("later");
    release.set_value();
    holder.join();
    // Checked only after the join, so a failed assertion cannot return before the holder is
    // released.
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), kClipboardOccupied);
    // Once the holder has closed the clipboard, the same write succeeds.
    EXPECT_TRUE(m_clipboard->write_text("later").ok());
}

TEST_F(WindowsClipboardTest, AWaitingMonitorWakesAtAnotherProgramsCopy) {
    // The count is taken before the copier starts; its copy comes 200 ms later, while
    // wait_for_change is already waiting.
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

// ---- Images ---------------------------------------------------------------------------------

// 3 × 2 pixels, RGBA rows from the top: an odd width, so a bitmap's 24-bit rows need padding.
using Pixels = std::vector<std::uint8_t>;
// A width of 3 makes 24-bit rows 9 bytes long, padded to 12 because bitmap rows fill whole
// four-byte units.
constexpr LONG kWidth = 3;
constexpr LONG kHeight = 2;

// kOpaque has every alpha at 255, kTranslucent has mixed alphas, and kOther has distinct opaque
// values that show which format was read.
const Pixels kOpaque = {255, 0,   0, 255, 0, 255, 0,   255, 0,   0, 255, 255,  //
                        255, 255, 0, 255, 0, 255, 255, 255, 255, 0, 255, 255};
const Pixels kTranslucent = {200, 10, 20, 255, 30,  220, 40,  128, 50,  60, 230, 64,  //
                             1,   2,  3,  255, 250, 251, 252, 32,  128, 64, 32,  16};
const Pixels kOther = {10,  20,  30,  255, 40,  50,  60,  255, 70,  80,  90,  255,  //
                       100, 110, 120, 255, 130, 140, 150, 255, 160, 170, 180, 255};

// Every alpha set to 255: what a reader gives when the bitmap it decodes carries no alpha mask.
Pixels opaque(Pixels pixels) {
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return pixels;
}

std::string png_of(const Pixels& pixels) { return encode_png(Image{kWidth, kHeight, 4, 8, pixels}).value(); }

// What programs place when they keep alpha: 32 bits, top-down, with the masks in the V5 header.
std::string dib_v5_top_down(const Pixels& pixels) {
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof(header);
    header.bV5Width = kWidth;
    // A negative height means the rows run top-down, in the same order as Pixels.
    header.bV5Height = -kHeight;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    header.bV5CSType = 0x73524742;  // LCS_sRGB, 'sRGB', which GCC would warn of as a multi-character constant
    header.bV5Intent = LCS_GM_IMAGES;
    std::string dib = bytes_of(header);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        dib += {char(pixels[i + 2]), char(pixels[i + 1]), char(pixels[i]), char(pixels[i + 3])};
    return dib;
}

// The classic bitmap: 24 bits, bottom-up, each row of 9 bytes padded to 12.
std::string dib_24_bottom_up(const Pixels& pixels) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = kWidth;
    header.biHeight = kHeight;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    std::string dib = bytes_of(header);
    // Bottom-up, so the last row comes first.
    for (LONG y = kHeight - 1; y >= 0; --y) {
        for (LONG x = 0; x < kWidth; ++x) {
            // Offset of the RGBA pixel: x = 2, y = 1 gives (3 + 2) * 4 = 20.
            const std::size_t at = (y * kWidth + x) * 4;
            dib += {char(pixels[at + 2]), char(pixels[at + 1]), char(pixels[at])};
        }
        // 9 bytes of pixels plus 3 of padding make 12.
        dib.append(3, '\0');
    }
    return dib;
}

// 32 bits with a 40-byte header: its three masks follow the header, here red in the low byte.
std::string dib_32_masks_after_header(const Pixels& pixels) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = kWidth;
    header.biHeight = kHeight;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_BITFIELDS;
    std::string dib = bytes_of(header);
    // Three masks with red in the low byte, so each pixel's bytes go R, G, B, 0; no alpha mask is
    // given, so the expected image is opaque(kTranslucent).
    for (const DWORD mask : {DWORD{0x000000FF}, DWORD{0x0000FF00}, DWORD{0x00FF0000}}) dib += bytes_of(mask);
    for (LONG y = kHeight - 1; y >= 0; --y)
        for (LONG x = 0; x < kWidth; ++x) {
            const std::size_t at = (y * kWidth + x) * 4;
            dib += {char(pixels[at]), char(pixels[at + 1]), char(pixels[at + 2]), '\0'};
        }
    return dib;
}

// A read as one comparable line: its size and pixels, or its error.
std::string outcome(const Result<ClipboardImage>& read) {
    // An error becomes "error: " plus its text; a success becomes "3x2" followed by every sample,
    // so one string compare checks the whole image.
    if (!read) return "error: " + read.error();
    std::string text = std::to_string(read->width) + "x" + std::to_string(read->height);
    for (const auto sample : read->rgba) text += " " + std::to_string(sample);
    return text;
}
std::string image(const Pixels& pixels) {
    // The expected success, formatted through the same outcome function.
    return outcome(ClipboardImage{std::uint32_t{kWidth}, std::uint32_t{kHeight}, pixels});
}
std::string error(const char* text) { return "error: " + std::string(text); }

UINT png_format() { return RegisterClipboardFormatW(L"PNG"); }

class WindowsClipboardImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Opened with decode_clipboard_image, which turns PNG and bitmap data into pixels.
        m_clipboard = Win32Clipboard::open(decode_clipboard_image);
        ASSERT_NE(m_clipboard, nullptr);
    }
    std::shared_ptr<Win32Clipboard> m_clipboard;
};

// Like Windows, Wine offers a CF_DIB alone as CF_DIBV5 too (and the reverse), converted: the bitmap
// rows below reach the reader that way unless the other form is placed as well.
TEST_F(WindowsClipboardImageTest, ReadsThePreferredFormatThatDecodes) {
    // The s suffix keeps the embedded NUL bytes that a plain literal would stop at.
    const std::string garbage = "\x28\0\0\0 certainly not an image"s;
    const struct {
        const char* name;
        std::vector<Placed> placed;
        std::string read;
    } cases[] = {
        {"a PNG file", {{png_format(), png_of(kTranslucent)}}, image(kTranslucent)},
        {"a 32-bit top-down bitmap with alpha", {{CF_DIBV5, dib_v5_top_down(kTranslucent)}}, image(kTranslucent)},
        {"a 24-bit bottom-up bitmap with padded rows", {{CF_DIB, dib_24_bottom_up(kOpaque)}}, image(kOpaque)},
        {"a 32-bit bitmap with masks after its header",
         {{CF_DIB, dib_32_masks_after_header(kTranslucent)}},
         image(opaque(kTranslucent))},
        {"PNG before both bitmaps, whatever the order placed",
         {{CF_DIB, dib_24_bottom_up(kOther)},
          {CF_DIBV5, dib_v5_top_down(kTranslucent)},
          {png_format(), png_of(kOpaque)}},
         image(kOpaque)},
        {"the V5 bitmap before the plain one",
         {{CF_DIB, dib_24_bottom_up(kOther)}, {CF_DIBV5, dib_v5_top_down(kTranslucent)}},
         image(kTranslucent)},
        {"a PNG that does not decode gives way to a bitmap",
         {{png_format(), garbage}, {CF_DIB, dib_24_bottom_up(kOther)}},
         image(kOther)},
        {"a V5 bitmap that does not decode gives way to the plain one",
         {{CF_DIBV5, garbage}, {CF_DIB, dib_24_bottom_up(kOther)}},
         image(kOther)},
        {"garbage under every image format",
         {{png_format(), garbage}, {CF_DIBV5, garbage}, {CF_DIB, garbage}},
         error(kClipboardConversionFailed)},
        {"text alone", {{CF_UNICODETEXT, bytes_of(L"words")}}, error(kClipboardEmpty)},
        {"nothing", {}, error(kClipboardEmpty)},
    };
    // Per the cases, PNG is preferred, then CF_DIBV5, then CF_DIB, and a format that fails to
    // decode falls through to the next; garbage in all three gives conversion failed, and no image
    // format gives empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        place_as_another_program(c.placed);
        EXPECT_EQ(outcome(m_clipboard->read_image()), c.read);
    }
}

TEST_F(WindowsClipboardImageTest, AnImageFileAboveSixtyFourMebibytesIsNotTaken) {
    // The decoder stops at the image's end, so the padding changes only the size taken.
    constexpr std::size_t kLimit = std::size_t{64} << 20;
    std::string file = png_of(kOpaque);
    // Padded with NULs to exactly 64 MiB, which is still taken; the byte pushed below goes one
    // over the limit and is refused.
    file.resize(kLimit, '\0');
    place_as_another_program({{png_format(), file}});
    EXPECT_EQ(outcome(m_clipboard->read_image()), image(kOpaque));
    file.push_back('\0');
    place_as_another_program({{png_format(), file}});
    EXPECT_EQ(outcome(m_clipboard->read_image()), error(kClipboardConversionFailed));
}

TEST_F(WindowsClipboardImageTest, AClipboardHeldOpenByAnotherIsOccupiedNotEmpty) {
    // An image is placed first, so a read that fails while the clipboard is held must report
    // occupied, not empty.
    place_as_another_program({{CF_DIB, dib_24_bottom_up(kOpaque)}});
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
    // Read while the holder still has the clipboard open.
    const auto held = m_clipboard->read_image();
    release.set_value();
    holder.join();
    EXPECT_EQ(outcome(held), error(kClipboardOccupied));
    // After release, the same image reads normally.
    EXPECT_EQ(outcome(m_clipboard->read_image()), image(kOpaque));
}

}  // namespace
}  // namespace zoralt
