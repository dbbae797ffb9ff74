#include "model/shortcut_text.h"

#include <array>
#include <cstddef>
#include <vector>

#include "support/unicode.h"

namespace zoralt {
namespace {

constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::MediaTrackPrevious) + 1;

// Indexed by Key; these are also the canonical tokens the parser accepts.
constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    // clang-format off
    "KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI", "KeyJ", "KeyK", "KeyL",
    "KeyM", "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR", "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX",
    "KeyY", "KeyZ",
    "Digit0", "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8", "Digit9",
    "Backquote", "Minus", "Equal", "BracketLeft", "BracketRight", "Backslash", "Semicolon", "Quote",
    "Comma", "Period", "Slash",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24",
    "Space", "Enter", "Tab", "Backspace", "Escape", "Delete", "Insert", "Home", "End", "PageUp",
    "PageDown", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "CapsLock", "NumLock",
    "ScrollLock", "PrintScreen", "Pause",
    "Numpad0", "Numpad1", "Numpad2", "Numpad3", "Numpad4", "Numpad5", "Numpad6", "Numpad7",
    "Numpad8", "Numpad9",
    "NumpadAdd", "NumpadSubtract", "NumpadMultiply", "NumpadDivide", "NumpadDecimal", "NumpadEnter",
    "NumpadEqual",
    "AudioVolumeUp", "AudioVolumeDown", "AudioVolumeMute",
    "MediaPlay", "MediaPause", "MediaPlayPause", "MediaStop", "MediaTrackNext", "MediaTrackPrevious",
    // clang-format on
};
static_assert(kKeyNames[static_cast<std::size_t>(Key::Space)] == "Space");
static_assert(kKeyNames.back() == "MediaTrackPrevious");

struct Alias {
    std::string_view token;  // lower case
    Key key;
};

// Accepted besides the canonical names and the single letters and digits (laid out as a table).
// clang-format off
constexpr Alias kAliases[] = {
    {"`", Key::Backquote},       {"-", Key::Minus},           {"=", Key::Equal},
    {"[", Key::BracketLeft},     {"]", Key::BracketRight},    {"\\", Key::Backslash},
    {";", Key::Semicolon},       {"'", Key::Quote},           {",", Key::Comma},
    {".", Key::Period},          {"/", Key::Slash},           {"esc", Key::Escape},
    {"up", Key::ArrowUp},        {"down", Key::ArrowDown},    {"left", Key::ArrowLeft},
    {"right", Key::ArrowRight},  {"pausebreak", Key::Pause},  {"num0", Key::Numpad0},
    {"num1", Key::Numpad1},      {"num2", Key::Numpad2},      {"num3", Key::Numpad3},
    {"num4", Key::Numpad4},      {"num5", Key::Numpad5},      {"num6", Key::Numpad6},
    {"num7", Key::Numpad7},      {"num8", Key::Numpad8},      {"num9", Key::Numpad9},
    {"numadd", Key::NumpadAdd},  {"numpadplus", Key::NumpadAdd}, {"numplus", Key::NumpadAdd},
    {"numsubtract", Key::NumpadSubtract}, {"nummultiply", Key::NumpadMultiply},
    {"numdivide", Key::NumpadDivide},     {"numdecimal", Key::NumpadDecimal},
    {"numenter", Key::NumpadEnter},       {"numequal", Key::NumpadEqual},
    {"volumeup", Key::AudioVolumeUp},     {"volumedown", Key::AudioVolumeDown},
    {"volumemute", Key::AudioVolumeMute}, {"mediatrackprev", Key::MediaTrackPrevious},
};
// clang-format on

struct ModifierName {
    std::string_view token;  // lower case
    Modifier modifier;
};

constexpr ModifierName kModifierNames[] = {
    {"alt", kModAlt},
    {"option", kModAlt},
    {"ctrl", kModControl},
    {"control", kModControl},
    {"cmdorctrl", kModControl},
    {"cmdorcontrol", kModControl},
    {"commandorctrl", kModControl},
    {"commandorcontrol", kModControl},
    {"shift", kModShift},
    {"super", kModSuper},
    {"cmd", kModSuper},
    {"command", kModSuper},
};

// No key or modifier name is longer; longer tokens are rejected before any comparison.
constexpr std::size_t kLongestName = 18;

// Windows virtual-key codes, indexed by Key; 0 where Windows has no dedicated code.
constexpr std::array<std::uint16_t, kKeyCount> kVirtualKeys = {
    // clang-format off
    0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D,
    0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39,
    // ` - = [ ] \ ; ' , . /  (VK_OEM_3, _MINUS, _PLUS, _4, _6, _5, _1, _7, _COMMA, _PERIOD, _2)
    0xC0, 0xBD, 0xBB, 0xDB, 0xDD, 0xDC, 0xBA, 0xDE, 0xBC, 0xBE, 0xBF,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B,
    0x7C, 0x7D, 0x7E, 0x7F, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
    // Space, Enter, Tab, Backspace, Escape, Delete, Insert, Home, End, PageUp, PageDown
    0x20, 0x0D, 0x09, 0x08, 0x1B, 0x2E, 0x2D, 0x24, 0x23, 0x21, 0x22,
    // arrows up, down, left, right; CapsLock, NumLock, ScrollLock, PrintScreen, Pause
    0x26, 0x28, 0x25, 0x27, 0x14, 0x90, 0x91, 0x2C, 0x13,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
    // add, subtract, multiply, divide, decimal; the keypad's Enter and = have no code of their
    // own (Enter is VK_RETURN for both keys, so taking it would also take the main Enter key)
    0x6B, 0x6D, 0x6A, 0x6F, 0x6E, 0, 0,
    0xAF, 0xAE, 0xAD,
    // play and pause exist only as the combined play/pause key
    0, 0, 0xB3, 0xB2, 0xB0, 0xB1,
    // clang-format on
};
// A short row would silently zero-fill the rest; these catch a shifted table.
static_assert(kVirtualKeys[static_cast<std::size_t>(Key::F24)] == 0x87);
static_assert(kVirtualKeys[static_cast<std::size_t>(Key::Pause)] == 0x13);
static_assert(kVirtualKeys[static_cast<std::size_t>(Key::NumpadDecimal)] == 0x6E);
static_assert(kVirtualKeys.back() == 0xB1);

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view token, std::string_view name) {
    if (token.size() != name.size()) return false;
    for (std::size_t i = 0; i < token.size(); ++i)
        if (ascii_lower(token[i]) != ascii_lower(name[i])) return false;
    return true;
}

std::optional<Modifier> find_modifier(std::string_view token) {
    if (token.size() > kLongestName) return std::nullopt;
    for (const auto& entry : kModifierNames)
        if (equals_ignoring_case(token, entry.token)) return entry.modifier;
    return std::nullopt;
}

std::optional<Key> find_key(std::string_view token) {
    if (token.empty() || token.size() > kLongestName) return std::nullopt;
    if (token.size() == 1) {
        const char c = ascii_lower(token[0]);
        if (c >= 'a' && c <= 'z') return static_cast<Key>(static_cast<int>(Key::A) + (c - 'a'));
        if (c >= '0' && c <= '9') return static_cast<Key>(static_cast<int>(Key::Digit0) + (c - '0'));
    }
    for (std::size_t i = 0; i < kKeyCount; ++i)
        if (equals_ignoring_case(token, kKeyNames[i])) return static_cast<Key>(i);
    for (const auto& alias : kAliases)
        if (equals_ignoring_case(token, alias.token)) return alias.key;
    return std::nullopt;
}

std::string invalid_format(std::string_view text) {
    return "Invalid hotkey format: \"" + std::string(text) +
           "\", an hotkey should have the modifiers first and only one main key, for example: "
           "\"Shift + Alt + K\"";
}

std::string unrecognised_key(std::string_view token) {
    return "Couldn't recognize \"" + std::string(token) +
           "\" as a valid key for hotkey, if you feel like it should be, please report this to "
           "the Zoralt maintainers";
}

}  // namespace

Result<Shortcut> parse_shortcut_text(std::string_view text) {
    std::vector<std::string_view> tokens;
    for (std::size_t start = 0;;) {
        const std::size_t plus = text.find('+', start);
        const std::size_t end = plus == std::string_view::npos ? text.size() : plus;
        tokens.push_back(trim_white_space(text.substr(start, end - start)));
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }

    if (tokens.size() == 1) {
        const auto key = find_key(tokens.front());
        if (!key) return fail(unrecognised_key(tokens.front()));
        return Shortcut{0, *key};
    }

    for (const auto token : tokens)
        if (token.empty()) return fail("Found empty token while parsing hotkey: " + std::string(text));

    Shortcut shortcut;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (const auto modifier = find_modifier(tokens[i])) {
            shortcut.modifiers |= *modifier;
            continue;
        }
        const auto key = find_key(tokens[i]);
        if (!key) return fail(unrecognised_key(tokens[i]));
        if (i + 1 != tokens.size()) return fail(invalid_format(text));
        shortcut.key = *key;
        return shortcut;
    }
    return fail(invalid_format(text));
}

std::string_view key_name(Key key) {
    const auto index = static_cast<std::size_t>(key);
    return index < kKeyCount ? kKeyNames[index] : std::string_view("Unknown");
}

std::optional<std::uint16_t> windows_virtual_key(Key key) {
    const auto index = static_cast<std::size_t>(key);
    if (index >= kKeyCount || kVirtualKeys[index] == 0) return std::nullopt;
    return kVirtualKeys[index];
}

std::uint32_t shortcut_id(const Shortcut& shortcut) {
    // The modifier bits coincide with the Windows MOD_* flags, so for most keys the id reads as
    // flags and virtual-key code side by side. Keys without a code get a slot above 0xFF.
    const auto code = windows_virtual_key(shortcut.key)
                          .value_or(static_cast<std::uint16_t>(0x100 + static_cast<unsigned>(shortcut.key)));
    return ((shortcut.modifiers & 0xFu) << 16) | code;
}

std::string describe_shortcut(const Shortcut& shortcut) {
    std::string text;
    if (shortcut.modifiers & kModControl) text += "Control+";
    if (shortcut.modifiers & kModAlt) text += "Alt+";
    if (shortcut.modifiers & kModShift) text += "Shift+";
    if (shortcut.modifiers & kModSuper) text += "Super+";
    text += key_name(shortcut.key);
    text += " (id " + std::to_string(shortcut_id(shortcut)) + ")";
    return text;
}

}  // namespace zoralt
