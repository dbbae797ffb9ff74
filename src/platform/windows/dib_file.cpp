/*
 * Turns a clipboard DIB into a .bmp file by putting a 14-byte file header before it. The header
 * size is checked, and the bytes of masks and colour table between the header and the pixels are
 * counted. That count sets the pixel offset, and the DIB is appended unchanged.
 */
#include "platform/windows/dib_file.h"

#include <cstdint>

#include "support/little_endian.h"

namespace zoralt {
namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;
constexpr std::uint64_t kMaskBytes = 4;

// Lowest byte first, as the BMP format stores its fields.
void put_u32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

}  // namespace

std::optional<std::string> bitmap_file_of_dib(std::string_view dib) {
    if (dib.size() < 4) return std::nullopt;
    const std::uint32_t header_bytes = u32(dib, 0);
    // Only the 12-byte core header or 40 bytes and more are accepted, so sizes 13 to 39 answer
    // nothing.
    if (header_bytes != kCoreHeaderBytes && header_bytes < kInfoHeaderBytes) return std::nullopt;
    // The second test keeps 14 plus the size within 32 bits, so the file size written below fits
    // its field.
    if (header_bytes > dib.size() || dib.size() > UINT32_MAX - kFileHeaderBytes) return std::nullopt;

    std::uint64_t tables = 0;
    if (header_bytes == kCoreHeaderBytes) {
        const std::uint32_t bit_count = u16(dib, 10);
        // A core header always has a full table of 3-byte entries: 8 bits gives 256 * 3 = 768
        // bytes.
        if (bit_count <= 8) tables = (std::uint64_t{1} << bit_count) * 3;
    } else {
        const std::uint32_t bit_count = u16(dib, 14);
        const std::uint32_t compression = u32(dib, 16);
        const std::uint32_t colours_used = u32(dib, 32);
        // The longer headers hold the masks themselves; a header too short for them has them after it.
        const std::uint64_t masks = compression == kBitFields ? 3 : compression == kAlphaBitFields ? 4 : 0;
        // Example: BI_BITFIELDS with the 40-byte header adds 3 * 4 = 12 bytes of masks. A header
        // of 52 bytes or more holds them itself.
        if (header_bytes < kInfoHeaderBytes + masks * kMaskBytes) tables += masks * kMaskBytes;
        if (bit_count <= 8) {
            const std::uint64_t most = std::uint64_t{1} << bit_count;
            // A count of zero, or one above the depth's maximum, means the full table: 4 bits
            // gives 16 * 4 = 64 bytes.
            tables += (colours_used == 0 || colours_used > most ? most : colours_used) * 4;
        } else {
            tables += std::uint64_t{colours_used} * 4;
        }
    }
    // The pixels may be empty or short here: the decoder says so in its own words.
    if (tables > dib.size() - header_bytes) return std::nullopt;

    std::string file;
    file.reserve(kFileHeaderBytes + dib.size());
    file += "BM";
    put_u32(file, static_cast<std::uint32_t>(kFileHeaderBytes + dib.size()));
    put_u32(file, 0);  // two reserved words
    put_u32(file, static_cast<std::uint32_t>(kFileHeaderBytes + header_bytes + tables));
    file.append(dib);
    return file;
}

}  // namespace zoralt
