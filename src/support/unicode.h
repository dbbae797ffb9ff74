// Unicode helpers for user-visible text: validation, lower-casing and trimming of UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace zoralt {

/// True when every byte of `text` is ASCII.
bool is_ascii(std::string_view text);

/// True when `text` is well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

/// The Unicode default lower-case mapping of UTF-8 text, without context (a final sigma
/// stays σ). Invalid sequences are copied through unchanged. ASCII takes a fast path.
std::string to_lower(std::string_view text);

/// `text` without leading and trailing characters of the Unicode White_Space property.
std::string_view trim_white_space(std::string_view text);

/// True when the code point has the Unicode White_Space property.
bool is_white_space(char32_t code_point);

/// Replaces every invalid UTF-8 sequence with U+FFFD, so the result is always valid.
std::string sanitize_utf8(std::string_view text);

}  // namespace zoralt
