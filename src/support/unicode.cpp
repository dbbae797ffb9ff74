/*
 * Provides UTF-8 helpers built on utf8proc. Each one walks the text a code point at a time through
 * decode. Depending on the function, an invalid sequence is rejected, copied unchanged, ends the
 * trim, or becomes U+FFFD.
 */
#include "support/unicode.h"

#include <utf8proc.h>

#include <algorithm>

namespace zoralt {
namespace {

// Decodes one code point at `pos`; answers its length, or -1 for an invalid sequence.
utf8proc_ssize_t decode(std::string_view text, size_t pos, utf8proc_int32_t& code_point) {
    return utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + pos),
                            static_cast<utf8proc_ssize_t>(text.size() - pos), &code_point);
}

void append_utf8(std::string& out, utf8proc_int32_t code_point) {
    // Four bytes is the longest UTF-8 encoding of a code point.
    utf8proc_uint8_t buffer[4];
    const auto length = utf8proc_encode_char(code_point, buffer);
    out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
}

}  // namespace

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool is_valid_utf8(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        utf8proc_int32_t code_point = 0;
        const auto length = decode(text, pos, code_point);
        // Any malformed or truncated sequence fails the whole text.
        if (length <= 0) return false;
        pos += static_cast<size_t>(length);
    }
    return true;
}

std::string to_lower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    if (is_ascii(text)) {
        // Pure ASCII lowers only A to Z by adding 32, so "ABC" becomes "abc".
        std::transform(text.begin(), text.end(), std::back_inserter(out),
                       [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
        return out;
    }
    size_t pos = 0;
    while (pos < text.size()) {
        utf8proc_int32_t code_point = 0;
        const auto length = decode(text, pos, code_point);
        // An invalid byte is copied as it is, and the walk moves on by one byte.
        if (length <= 0) {
            out.push_back(text[pos]);
            ++pos;
            continue;
        }
        // utf8proc_tolower maps to a single code point, so U+0130 needs its own case.
        if (code_point == 0x0130) {
            // The one unconditional mapping to two code points: İ → i + combining dot above.
            append_utf8(out, 0x0069);
            append_utf8(out, 0x0307);
        } else {
            append_utf8(out, utf8proc_tolower(code_point));
        }
        pos += static_cast<size_t>(length);
    }
    return out;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
    size_t begin = 0;
    // Leading white space is skipped until the first invalid sequence or other code point.
    while (begin < text.size()) {
        utf8proc_int32_t code_point = 0;
        const auto length = decode(text, begin, code_point);
        if (length <= 0 || !is_white_space(static_cast<char32_t>(code_point))) break;
        begin += static_cast<size_t>(length);
    }
    size_t end = text.size();
    // The last code point is found by stepping back over continuation bytes, and it must end
    // exactly at `end`. For example, "a" followed by U+00A0 (bytes C2 A0): start steps from 2 to
    // 1, the two bytes decoded end at 3, and end becomes 1, leaving "a".
    while (end > begin) {
        // Step back to the start of the last code point.
        size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        utf8proc_int32_t code_point = 0;
        const auto length = decode(text, start, code_point);
        if (length <= 0 || start + static_cast<size_t>(length) != end ||
            !is_white_space(static_cast<char32_t>(code_point)))
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string sanitize_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        utf8proc_int32_t code_point = 0;
        const auto length = decode(text, pos, code_point);
        // Each invalid byte becomes one U+FFFD and the walk resumes at the next byte, so the bytes
        // C2 41 give U+FFFD then "A".
        if (length <= 0) {
            append_utf8(out, 0xFFFD);
            ++pos;
        } else {
            out.append(text.substr(pos, static_cast<size_t>(length)));
            pos += static_cast<size_t>(length);
        }
    }
    return out;
}

}  // namespace zoralt
