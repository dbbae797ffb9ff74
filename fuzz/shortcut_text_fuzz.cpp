// The shortcut-text parser on any bytes: an answer (a shortcut or an error text) without a
// crash, letter case that changes nothing, and a parsed shortcut that reads back from its
// canonical spelling.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/shortcut_text.h"
#include "support/fuzz_home.h"

namespace zoralt {
namespace {

// Spells the modifiers in one fixed order (Alt, Control, Shift, Super), each followed by '+', then
// the key's name. A shortcut with Control and Alt therefore always starts "Alt+Control+", whatever
// order the input used, so the parser must accept this spelling to pass the read-back check.
std::string canonical_text(const Shortcut& shortcut) {
    std::string text;
    if (shortcut.modifiers & kModAlt) text += "Alt+";
    if (shortcut.modifiers & kModControl) text += "Control+";
    if (shortcut.modifiers & kModShift) text += "Shift+";
    if (shortcut.modifiers & kModSuper) text += "Super+";
    return text + std::string(key_name(shortcut.key));
}

// Swaps the case of ASCII letters only. Bytes of 0x80 and above stay as they are, so multi-byte
// UTF-8 text is never altered and locale rules for high bytes play no part; "alt+F4" becomes
// "ALT+f4".
std::string with_ascii_case_flipped(std::string_view text) {
    std::string flipped(text);
    for (char& c : flipped) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && std::isalpha(byte))
            c = static_cast<char>(std::islower(byte) ? std::toupper(byte) : std::tolower(byte));
    }
    return flipped;
}

}  // namespace
}  // namespace zoralt

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zoralt::fuzzing::fuzz_home();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zoralt;
    using fuzzing::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto parsed = parse_shortcut_text(text);
    const auto flipped = parse_shortcut_text(with_ascii_case_flipped(text));
    // Both spellings must succeed or fail together; this is also what makes flipped.value() below
    // valid to read.
    require(parsed.ok() == flipped.ok(), "letter case decides whether a shortcut parses");
    if (!parsed) {
        require(!parsed.error().empty(), "a refused shortcut has no error text");
        return 0;
    }
    const Shortcut shortcut = parsed.value();
    require(flipped.value() == shortcut, "letter case changes the parsed shortcut");
    // key_name answers "Unknown" for a key outside its table, so a parsed shortcut must never
    // carry such a key.
    require(key_name(shortcut.key) != "Unknown", "the parser made a key outside the table");

    const auto again = parse_shortcut_text(canonical_text(shortcut));
    require(again.ok() && again.value() == shortcut, "a shortcut does not read back from its canonical text");
    require(!describe_shortcut(shortcut).empty(), "a shortcut without a description");
    (void)shortcut_id(shortcut);
    (void)windows_virtual_key(shortcut.key);
    return 0;
}
