/*
 * Formats through std::to_chars, which never consults the locale.
 */
#include "support/number_text.h"

#include <array>
#include <charconv>

namespace zoralt {

std::string format_fixed(double value, int decimals, std::string_view unit) {
    std::array<char, 64> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    // If the digits do not fit in 64 characters, only the unit is returned.
    std::string text(buffer.data(), error == std::errc{} ? end : buffer.data());
    text.append(unit);
    return text;
}

}  // namespace zoralt
