// Reading the little-endian numbers of binary formats (bitmaps and their headers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zoralt {

/// The 16-bit number at `at`; the caller has checked that two bytes are there.
inline std::uint32_t u16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

/// The 32-bit number at `at`; the caller has checked that four bytes are there.
inline std::uint32_t u32(std::string_view bytes, std::size_t at) { return u16(bytes, at) | u16(bytes, at + 2) << 16; }

}  // namespace zoralt
