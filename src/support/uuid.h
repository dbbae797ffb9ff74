// The text form of random identifiers; the random bytes come from the caller.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zoralt {

/// A version 4 UUID made from `bytes` (version and variant bits set), in the 36-character
/// lower-case hyphenated form.
std::string format_uuid_v4(std::array<std::uint8_t, 16> bytes);

}  // namespace zoralt
