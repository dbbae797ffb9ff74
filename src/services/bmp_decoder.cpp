// Windows bitmaps: the uncompressed forms that programs put on clipboards and write as files
// (1, 4 and 8 bits with a palette; 16, 24 and 32 bits, with or without bit-field masks). Every
// offset and size is checked against the data before it is read.
#include <array>
#include <cstdint>

#include "services/image_codecs.h"
#include "support/little_endian.h"

namespace zoralt {
namespace {

// Compression codes from the info header; only these three are decoded.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;
// The file header, "BM" and its offsets, ends where the info header's size field starts.
constexpr std::size_t kFileHeaderBytes = 14;

// One colour mask: where its bits lie, and how to widen them to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;  // the largest value under the mask, once shifted

    // Finds the lowest set bit: 0x7C00 gives shift 10 and max 31 (five bits). A zero mask leaves
    // max 0, which read treats as an absent channel.
    static Channel of(std::uint32_t mask) {
        Channel channel{mask, 0, 0};
        if (mask == 0) return channel;
        while (!(mask & 1U)) mask >>= 1, ++channel.shift;
        channel.max = mask;
        return channel;
    }
    std::uint8_t read(std::uint32_t pixel, std::uint8_t absent) const {
        if (max == 0) return absent;
        const std::uint64_t value = (pixel & mask) >> shift;
        // Scales 0..max onto 0..255 with rounding: with max 31, a value of 16 gives (16·255 + 15)
        // / 31 = 132, and 31 gives 255. The 64-bit product keeps a full 32-bit mask from
        // overflowing.
        return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
    }
};

}  // namespace

Result<Image> decode_bmp(std::string_view bytes) {
    // The file header plus the four-byte header size field must be present before any field is
    // read.
    if (bytes.size() < kFileHeaderBytes + 4 || !bytes.starts_with("BM")) return fail("the BMP data ends early");
    const std::uint32_t pixel_offset = u32(bytes, 10);
    const std::uint32_t header_bytes = u32(bytes, 14);
    // 12 is the core header with 16-bit fields; any other size must be at least the 40-byte info
    // header, whose longer forms only add fields after those 40 bytes.
    if (header_bytes != 12 && header_bytes < 40)
        return fail("unsupported BMP header size " + std::to_string(header_bytes));
    // Widened to 64 bits so a huge header size cannot wrap the sum.
    if (bytes.size() < kFileHeaderBytes + static_cast<std::uint64_t>(header_bytes))
        return fail("the BMP data ends early");

    const std::size_t h = kFileHeaderBytes;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bit_count = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colours_used = 0;
    std::size_t palette_entry_bytes = 4;
    std::size_t after_header = h + header_bytes;
    Channel red;
    Channel green;
    Channel blue;
    Channel alpha;
    // The core header has 16-bit width and height, no compression field and three-byte palette
    // entries.
    if (header_bytes == 12) {
        width = u16(bytes, h + 4);
        height = u16(bytes, h + 6);
        bit_count = u16(bytes, h + 10);
        palette_entry_bytes = 3;
    } else {
        // Width and height are signed here; a negative height marks rows stored top-down.
        width = static_cast<std::int32_t>(u32(bytes, h + 4));
        height = static_cast<std::int32_t>(u32(bytes, h + 8));
        bit_count = u16(bytes, h + 14);
        compression = u32(bytes, h + 16);
        colours_used = u32(bytes, h + 32);
        if (compression == kBitFields || compression == kAlphaBitFields) {
            // The masks are part of the longer headers, or follow the short one.
            const std::size_t masks = compression == kAlphaBitFields ? 4 : 3;
            // A header long enough holds the masks at offset 40; otherwise they follow it, and the
            // palette or pixels start after them. For example, a 40-byte header with three masks
            // puts them at byte 54 and moves after_header to 66.
            const std::size_t at = header_bytes >= 40 + masks * 4 ? h + 40 : after_header;
            if (header_bytes < 40 + masks * 4) after_header += masks * 4;
            if (bytes.size() < at + masks * 4) return fail("the BMP data ends early");
            red = Channel::of(u32(bytes, at));
            green = Channel::of(u32(bytes, at + 4));
            blue = Channel::of(u32(bytes, at + 8));
            // Headers of 56 bytes or more carry an alpha mask after the three colour masks, even
            // with three-mask compression.
            if (masks == 4 || header_bytes >= 56) alpha = Channel::of(u32(bytes, at + 12));
        } else if (compression != kRgb) {
            return fail("unsupported BMP compression " + std::to_string(compression) +
                        " (only uncompressed bitmaps can be read)");
        }
    }

    const bool top_down = height < 0;
    if (top_down) height = -height;
    // A non-positive width is passed as 0 rather than wrapped to a huge unsigned value; the
    // message then separates an invalid size from an oversized one.
    if (!image_size_allowed(width > 0 ? static_cast<std::uint64_t>(width) : 0, static_cast<std::uint64_t>(height)))
        return fail(width <= 0 || height == 0
                        ? "invalid BMP size " + std::to_string(width) + " × " + std::to_string(height)
                        : "the image is too large (" + std::to_string(width) + " × " + std::to_string(height) +
                              " pixels)");
    const bool bit_fields = compression == kBitFields || compression == kAlphaBitFields;
    switch (bit_count) {
        case 1:
        case 4:
        case 8:
        case 24:
            if (bit_fields)
                return fail("invalid BMP: bit-field masks with " + std::to_string(bit_count) + " bits per pixel");
            break;
        case 16:
            // Without masks, 16 bits hold five bits per colour with red highest, and 32 bits hold
            // 8-bit blue, green and red from the low byte up, with no alpha.
            if (!bit_fields) red = Channel::of(0x7C00), green = Channel::of(0x03E0), blue = Channel::of(0x001F);
            break;
        case 32:
            if (!bit_fields) red = Channel::of(0xFF0000), green = Channel::of(0xFF00), blue = Channel::of(0xFF);
            break;
        default: return fail("unsupported BMP depth of " + std::to_string(bit_count) + " bits per pixel");
    }

    // The palette: entries beyond those the file holds stay black.
    std::array<std::array<std::uint8_t, 3>, 256> palette{};
    if (bit_count <= 8) {
        const std::uint32_t most = 1U << bit_count;
        // A count of 0, or one above what the depth allows, means the full 2^bits entries: 8 bits
        // with 0 colours used reads 256 entries.
        const std::uint32_t count = colours_used == 0 || colours_used > most ? most : colours_used;
        if (bytes.size() < after_header + static_cast<std::uint64_t>(count) * palette_entry_bytes)
            return fail("the BMP data ends early");
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::size_t at = after_header + i * palette_entry_bytes;
            // Entries are stored blue, green, red, and are turned into red, green, blue.
            palette[i] = {static_cast<std::uint8_t>(bytes[at + 2]), static_cast<std::uint8_t>(bytes[at + 1]),
                          static_cast<std::uint8_t>(bytes[at])};
        }
    }

    const auto w = static_cast<std::uint64_t>(width);
    const auto rows = static_cast<std::uint64_t>(height);
    // Rows are padded to whole 32-bit words: width 3 at 24 bits gives (72 + 31) / 32 · 4 = 12
    // bytes.
    const std::uint64_t stride = (w * bit_count + 31) / 32 * 4;
    // Dividing by stride, instead of multiplying rows by it, checks that every row lies inside the
    // data without overflowing.
    if (pixel_offset > bytes.size() || (bytes.size() - pixel_offset) / stride < rows)
        return fail("the BMP data ends early");

    // Four channels only when an alpha mask is present, otherwise three; 8 bits per sample.
    Image image{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(rows), alpha.max ? 4 : 3, 8, {}};
    image.samples.resize(image.row_bytes() * image.height);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + pixel_offset;
    const auto channels = static_cast<std::size_t>(image.channels);
    for (std::uint64_t y = 0; y < rows; ++y) {
        // Rows are stored bottom-up unless the height was negative, so the last stored row then
        // becomes row 0 of the image.
        const std::uint8_t* row = data + (top_down ? y : rows - 1 - y) * stride;
        std::uint8_t* out = image.samples.data() + y * image.row_bytes();
        for (std::uint64_t x = 0; x < w; ++x, out += channels) {
            switch (bit_count) {
                case 1:
                case 4:
                case 8: {
                    const std::uint64_t bit = x * bit_count;
                    // Pixels are packed from the most significant bit: at 4 bits, x = 1 starts at
                    // bit 4, the shift is 8 − 4 − 4 = 0, and the low nibble of byte 0 is the
                    // index.
                    const unsigned index = (row[bit / 8] >> (8 - bit_count - bit % 8)) & ((1U << bit_count) - 1);
                    out[0] = palette[index][0], out[1] = palette[index][1], out[2] = palette[index][2];
                    break;
                }
                // Each pixel is stored blue, green, red.
                case 24: out[0] = row[x * 3 + 2], out[1] = row[x * 3 + 1], out[2] = row[x * 3]; break;
                default: {
                    // The row is viewed as a span of stride bytes, so u16 and u32 read
                    // little-endian values within it.
                    const std::uint32_t pixel = bit_count == 16
                                                    ? u16({reinterpret_cast<const char*>(row), stride}, x * 2)
                                                    : u32({reinterpret_cast<const char*>(row), stride}, x * 4);
                    out[0] = red.read(pixel, 0), out[1] = green.read(pixel, 0), out[2] = blue.read(pixel, 0);
                    if (channels == 4) out[3] = alpha.read(pixel, 0xFF);
                    break;
                }
            }
        }
    }
    return image;
}

}  // namespace zoralt
