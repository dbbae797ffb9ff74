// Random identifiers for history entries and snippets.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zoralt {

/// A version 4 UUID made from `bytes` (version and variant bits set), in the 36-character
/// lower-case hyphenated form.
std::string format_uuid_v4(std::array<std::uint8_t, 16> bytes);

/// A fresh version 4 UUID from the system's cryptographic random source.
std::string new_uuid_v4();

}  // namespace zoralt
