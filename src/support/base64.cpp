/*
 * Encoding packs each three bytes into a 24-bit group and writes four 6-bit alphabet indices,
 * padding a short tail with "=". Decoding reverses this through kValues: it counts the trailing
 * padding first, then rejects a bad length, foreign symbols, a misplaced "=" and set unused bits.
 */
#include "support/base64.h"

#include <array>

namespace zoralt {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kNotInAlphabet = -1;

// Every byte outside the alphabet, "=" among them, maps to kNotInAlphabet.
constexpr std::array<int, 256> make_values() {
    std::array<int, 256> values{};
    for (auto& value : values) value = kNotInAlphabet;
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = i;
    return values;
}
constexpr auto kValues = make_values();

// Printable ASCII other than space is quoted; anything else shows as two hex digits, such as byte
// 0x0a for a newline.
std::string describe_symbol(unsigned char symbol) {
    if (symbol >= 0x21 && symbol < 0x7F) return std::string("'") + static_cast<char>(symbol) + "'";
    static constexpr char kHex[] = "0123456789abcdef";
    return std::string("byte 0x") + kHex[symbol >> 4] + kHex[symbol & 15];
}

}  // namespace

std::string encode_base64(std::string_view bytes) {
    std::string text;
    // Four symbols for each started group of three bytes: 5 bytes reserve 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const auto group = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16 |
                           static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        text += kAlphabet[group >> 18];
        text += kAlphabet[(group >> 12) & 63];
        text += kAlphabet[(group >> 6) & 63];
        text += kAlphabet[group & 63];
    }
    // One leftover byte gives two symbols and "==", two give three symbols and "=": "M" (0x4D)
    // becomes "TQ==".
    if (const auto left = bytes.size() - i; left > 0) {
        auto group = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16;
        if (left == 2) group |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        text += kAlphabet[group >> 18];
        text += kAlphabet[(group >> 12) & 63];
        text += left == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

Result<std::string> decode_base64(std::string_view text) {
    if (text.size() % 4 != 0) return fail("invalid length " + std::to_string(text.size()) + ": not a multiple of four");
    std::size_t padding = 0;
    // At most two trailing "=" count as padding; any other "=" is caught in the loop as misplaced.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    const std::size_t symbols = text.size() - padding;

    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    unsigned group = 0;
    for (std::size_t i = 0; i < symbols; ++i) {
        const auto symbol = static_cast<unsigned char>(text[i]);
        const int value = kValues[symbol];
        if (value == kNotInAlphabet) {
            if (symbol == '=') return fail("invalid padding at offset " + std::to_string(i));
            return fail("invalid symbol " + describe_symbol(symbol) + " at offset " + std::to_string(i));
        }
        group = group << 6 | static_cast<unsigned>(value);
        // Each fourth symbol completes 24 bits, flushed as three bytes.
        if (i % 4 == 3) {
            bytes += static_cast<char>(group >> 16);
            bytes += static_cast<char>((group >> 8) & 0xFF);
            bytes += static_cast<char>(group & 0xFF);
            group = 0;
        }
    }
    // The last group: two symbols carry one byte, three carry two; the bits beyond must be zero,
    // or two different texts would decode to the same bytes.
    if (padding > 0) {
        const std::size_t last = symbols - 1;
        // Two symbols hold 12 bits, the top 8 being the byte: "TQ==" gives group 0x4D0 and byte
        // 0x4D, while "TR==" gives 0x4D1 and fails.
        if (padding == 2) {
            if (group & 0xF) return fail("invalid last symbol at offset " + std::to_string(last) + ": unused bits set");
            bytes += static_cast<char>(group >> 4);
        } else {
            // Three symbols hold 18 bits: two bytes and two unused bits.
            if (group & 0x3) return fail("invalid last symbol at offset " + std::to_string(last) + ": unused bits set");
            bytes += static_cast<char>(group >> 10);
            bytes += static_cast<char>((group >> 2) & 0xFF);
        }
    }
    return bytes;
}

}  // namespace zoralt
