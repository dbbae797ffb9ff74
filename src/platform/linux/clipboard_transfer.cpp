/*
 * Helpers shared by the Linux clipboards: a deadline-bounded wait for the next step of a transfer,
 * conversions between UTF-8 and the Latin-1 STRING form, and trimming text at its first NUL.
 */
#include "platform/linux/clipboard_transfer.h"

#include <algorithm>

#include "support/unicode.h"

namespace zoralt {

int answer_wait_ms(std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds allowance) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    // A deadline already passed gives 0; more time left than `allowance` gives the allowance (300
    // ms left, 500 allowed: 300).
    return static_cast<int>(std::clamp<long long>(left, 0, allowance.count()));
}

std::string latin1_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const unsigned char byte : bytes) {
        if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else {
            // Each byte from 0x80 up becomes two bytes: 0xE9 gives 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

std::string utf8_to_latin1(std::string_view text) {
    const std::string valid = sanitize_utf8(text);
    std::string out;
    out.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size();) {
        const auto lead = static_cast<unsigned char>(valid[i]);
        // The lead byte gives the sequence length; sanitizing first ensures the following bytes
        // exist.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (length == 1) {
            out += static_cast<char>(lead);
        } else if (length == 2 && lead <= 0xC3) {
            // Two-byte leads up to 0xC3 cover code points below 0x100: 0xC3 0xA9 gives 0xE9.
            out += static_cast<char>(((lead & 0x1F) << 6) | (static_cast<unsigned char>(valid[i + 1]) & 0x3F));
        } else {
            out += '?';
        }
        i += length;
    }
    return out;
}

std::string cut_at_nul(std::string text) {
    const auto nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

}  // namespace zoralt
