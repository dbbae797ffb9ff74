// Windows rules that are plain text and bytes: the command lines programs are started with, the
// values Windows keeps for a program started at login, and the clipboard's bitmaps as .bmp files.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/windows/autostart_values.h"
#include "platform/windows/command_line.h"
#include "platform/windows/dib_file.h"

namespace zoralt {
namespace {

std::vector<std::byte> bytes(std::initializer_list<int> values) {
    // Turns each int into one std::byte, so expectations can be written as short integer lists.
    std::vector<std::byte> out;
    for (int v : values) out.push_back(static_cast<std::byte>(v));
    return out;
}

TEST(WindowsCommandLine, QuotesOnlyWhatTheSplitWouldOtherwiseChange) {
    const std::pair<std::string, std::string> cases[] = {
        {"/F", "/F"},
        {"notepad.exe", "notepad.exe"},
        {"", "\"\""},
        {"two words", "\"two words\""},
        {"tab\there", "\"tab\there\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"C:\\a b\\", "\"C:\\a b\\\\\""},  // a trailing backslash before the closing quote is doubled
        {"C:\\folder\\", "C:\\folder\\"},  // unquoted, backslashes stay as they are
        {"a\\\"b", "\"a\\\\\\\"b\""},      // a backslash before a quote: both escaped
        {"/select,\"C:\\x\"", "\"/select,\\\"C:\\x\\\"\""},
    };
    // Each case prints its input on failure, so a failing row can be found among the ten.
    for (const auto& [argument, quoted] : cases) EXPECT_EQ(quote_windows_argument(argument), quoted) << argument;
    // Only "my app.exe" needs quotes. The flags pass through unchanged and are joined with single
    // spaces.
    EXPECT_EQ(windows_command_line("taskkill", {"/F", "/IM", "my app.exe"}), "taskkill /F /IM \"my app.exe\"");
}

TEST(WindowsCommandLine, ExplorerGetsItsSelectArgumentAsWritten) {
    // Unlike quote_windows_argument, whose /select case above is quoted and escaped,
    // explorer_command_line leaves a /select argument as written, with its inner quotes intact.
    EXPECT_EQ(explorer_command_line({"/select,\"C:\\Users\\me\\a b, c.txt\""}),
              "explorer /select,\"C:\\Users\\me\\a b, c.txt\"");
    EXPECT_EQ(explorer_command_line({"C:\\Users\\me\\My Folder"}), "explorer \"C:\\Users\\me\\My Folder\"");
    // A shell: name without spaces is passed through without quotes.
    EXPECT_EQ(explorer_command_line({"shell:AppsFolder\\Microsoft.WindowsCalculator_8wekyb3d8bbwe!App"}),
              "explorer shell:AppsFolder\\Microsoft.WindowsCalculator_8wekyb3d8bbwe!App");
}

TEST(AutostartValues, TheCommandLineQuotesThePath) {
    EXPECT_EQ(autostart_command_line("C:\\Program Files\\Zoralt\\zoralt.exe"),
              "\"C:\\Program Files\\Zoralt\\zoralt.exe\" --autostart");
}

TEST(AutostartValues, TheStartupManagersTimeStampSwitchesTheEntryOff) {
    const auto allowed = startup_approved_allowed();
    // The allowing value is twelve bytes: a first byte of 2 followed by eleven zero bytes.
    EXPECT_EQ(std::vector<std::byte>(allowed.begin(), allowed.end()), bytes({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const struct {
        std::vector<std::byte> value;
        bool allows;
    } cases[] = {
        {bytes({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), true},
        {bytes({3, 0, 0, 0, 0x10, 0x4F, 0x2B, 0x91, 0x5A, 0x6C, 0xDA, 0x01}), false},  // switched off at a time
        {bytes({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), true},  // only the last eight bytes count
        {bytes({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), false},
        {bytes({9, 9, 9, 9, 9, 9, 9}), true},  // shorter than eight bytes
        {bytes({}), true},
        {bytes({0, 0, 0, 0, 0, 0, 0, 0}), true},
    };
    // Only the last eight bytes decide. {3, zeros} allows because they are all zero, while {2, …,
    // 1} does not because the last byte is 1. A value shorter than eight bytes, including an empty
    // one, allows.
    for (const auto& [value, allows] : cases) EXPECT_EQ(startup_approved_allows(value), allows) << value.size();
}

// Writes the low byte first, that is, little-endian, as the bitmap headers store their fields.
void put_u16(std::string& out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}
void put_u32(std::string& out, std::size_t at, std::uint32_t value) {
    // A 32-bit value is written as two 16-bit halves, the low half first.
    put_u16(out, at, value & 0xFFFF);
    put_u16(out, at + 2, value >> 16);
}
std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    // Reads little-endian by building the value from the highest byte down. For example, the bytes
    // 36 00 00 00 give 54.
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// A clipboard DIB: a header of `header_bytes` with the fields that place its pixels, then `rest`
// bytes of tables and pixels.
std::string dib(std::uint32_t header_bytes, std::uint32_t bits, std::uint32_t compression, std::uint32_t colours_used,
                std::size_t rest) {
    // Bytes not set below keep a nonzero filler, so a zero field can only come from an explicit
    // write.
    std::string out(header_bytes + rest, '\x5A');
    put_u32(out, 0, header_bytes);
    // The 12-byte core header holds its 16-bit bit count at offset 10. The larger headers hold it
    // at 14, with the compression at 16 and the colours-used count at 32.
    if (header_bytes == 12) {
        put_u16(out, 10, bits);
    } else {
        put_u16(out, 14, bits);
        put_u32(out, 16, compression);
        put_u32(out, 32, colours_used);
    }
    return out;
}

TEST(ClipboardBitmap, TheFileHeaderPointsPastTheMasksAndTheColourTable) {
    constexpr std::uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
    const struct {
        const char* name;
        std::string dib;
        // The offset counts from the start of the file, so it includes the 14-byte file header.
        // For an 8-bit DIB with no colour count, that is 14 + 40 + 256 × 4 = 1078.
        std::uint32_t pixels_at;  // in the file, after its 14-byte header
    } cases[] = {
        {"24 bits", dib(40, 24, kRgb, 0, 24), 14 + 40},
        {"24 bits with an optional colour table", dib(40, 24, kRgb, 2, 24), 14 + 40 + 2 * 4},
        {"8 bits, a full palette", dib(40, 8, kRgb, 0, 1024 + 8), 14 + 40 + 256 * 4},
        {"4 bits, five colours used", dib(40, 4, kRgb, 5, 20 + 8), 14 + 40 + 5 * 4},
        {"three masks after a 40-byte header", dib(40, 32, kBitFields, 0, 12 + 24), 14 + 40 + 12},
        {"four masks after a 40-byte header", dib(40, 32, kAlphaBitFields, 0, 16 + 24), 14 + 40 + 16},
        {"four masks after a 52-byte header, too short for them", dib(52, 32, kAlphaBitFields, 0, 16 + 24),
         14 + 52 + 16},
        {"masks inside a V4 header", dib(108, 32, kBitFields, 0, 24), 14 + 108},
        {"masks inside a V5 header", dib(124, 32, kBitFields, 0, 24), 14 + 124},
        {"an OS/2 header with a palette of three-byte entries", dib(12, 1, 0, 0, 6 + 8), 14 + 12 + 2 * 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = bitmap_file_of_dib(c.dib);
        ASSERT_TRUE(file);
        ASSERT_EQ(file->size(), 14 + c.dib.size());
        EXPECT_EQ(file->substr(0, 2), "BM");
        EXPECT_EQ(u32_at(*file, 2), file->size());
        // The V4 and V5 headers already contain their masks, so nothing is added after them. A
        // core header's palette uses three-byte entries: for 1 bit, 14 + 12 + 2 × 3 = 32.
        EXPECT_EQ(u32_at(*file, 10), c.pixels_at);
        EXPECT_EQ(file->substr(14), c.dib);
    }
}

TEST(ClipboardBitmap, HeadersOfNoKnownKindOrTablesPastTheEndAreRefused) {
    const struct {
        const char* name;
        std::string dib;
    } cases[] = {
        {"shorter than a header size", std::string("\x28\0", 2)},
        {"a header of 20 bytes", dib(20, 24, 0, 0, 64)},
        {"a header larger than the data", dib(40, 24, 0, 0, 0).substr(0, 39)},
        {"a palette past the end", dib(40, 8, 0, 0, 1023)},
        {"masks past the end", dib(40, 32, 3, 0, 11)},
        {"a colour count beyond any data", dib(40, 32, 0, 0xFFFFFFFF, 64)},
    };
    for (const auto& c : cases) EXPECT_EQ(bitmap_file_of_dib(c.dib), std::nullopt) << c.name;
}

}  // namespace
}  // namespace zoralt
