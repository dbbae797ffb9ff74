// UTF-16, the text of Windows' own interfaces, and UTF-8, the text of everything else in Zoralt.
#pragma once

#include <string>
#include <string_view>

namespace zoralt {

/// UTF-8 of UTF-16 text. A surrogate without its partner (Windows file names may hold one)
/// becomes U+FFFD, so the result is always valid UTF-8.
std::string utf16_to_utf8(std::u16string_view text);

/// UTF-16 of UTF-8 text. Every invalid UTF-8 sequence becomes U+FFFD, as sanitize_utf8 decides.
std::u16string utf8_to_utf16(std::string_view text);

}  // namespace zoralt
