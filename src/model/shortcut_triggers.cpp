/*
 * Maps each Key to its keysym name and builds the two desktop texts for a Shortcut from it.
 * keysym_name indexes four arrays for the letter, digit, function-key and keypad-digit runs, and
 * searches a pair table for every other key. portal_trigger and gtk_accelerator both go through
 * with_modifiers, which writes the set modifiers in one fixed order, each with its form's own
 * name, and then appends keysym_name of the key.
 */
#include "model/shortcut_triggers.h"

#include <utility>

namespace zoralt {
namespace {

// Letters, digits, function keys and the keypad digits come in runs; the rest by name.
constexpr std::string_view kLetters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                         "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
constexpr std::string_view kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr std::string_view kFunctionKeys[] = {"F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",
                                              "F9",  "F10", "F11", "F12", "F13", "F14", "F15", "F16",
                                              "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};
constexpr std::string_view kKeypadDigits[] = {"KP_0", "KP_1", "KP_2", "KP_3", "KP_4",
                                              "KP_5", "KP_6", "KP_7", "KP_8", "KP_9"};

// Searched front to back, so only a key's first entry counts; MediaPlay and MediaPlayPause both
// give "XF86AudioPlay".
constexpr std::pair<Key, std::string_view> kNamedKeys[] = {
    {Key::Backquote, "grave"},
    {Key::Minus, "minus"},
    {Key::Equal, "equal"},
    {Key::BracketLeft, "bracketleft"},
    {Key::BracketRight, "bracketright"},
    {Key::Backslash, "backslash"},
    {Key::Semicolon, "semicolon"},
    {Key::Quote, "apostrophe"},
    {Key::Comma, "comma"},
    {Key::Period, "period"},
    {Key::Slash, "slash"},
    {Key::Space, "space"},
    {Key::Enter, "Return"},
    {Key::Tab, "Tab"},
    {Key::Backspace, "BackSpace"},
    {Key::Escape, "Escape"},
    {Key::Delete, "Delete"},
    {Key::Insert, "Insert"},
    {Key::Home, "Home"},
    {Key::End, "End"},
    {Key::PageUp, "Page_Up"},
    {Key::PageDown, "Page_Down"},
    {Key::ArrowUp, "Up"},
    {Key::ArrowDown, "Down"},
    {Key::ArrowLeft, "Left"},
    {Key::ArrowRight, "Right"},
    {Key::CapsLock, "Caps_Lock"},
    {Key::NumLock, "Num_Lock"},
    {Key::ScrollLock, "Scroll_Lock"},
    {Key::PrintScreen, "Print"},
    {Key::Pause, "Pause"},
    {Key::NumpadAdd, "KP_Add"},
    {Key::NumpadSubtract, "KP_Subtract"},
    {Key::NumpadMultiply, "KP_Multiply"},
    {Key::NumpadDivide, "KP_Divide"},
    {Key::NumpadDecimal, "KP_Decimal"},
    {Key::NumpadEnter, "KP_Enter"},
    {Key::NumpadEqual, "KP_Equal"},
    {Key::AudioVolumeUp, "XF86AudioRaiseVolume"},
    {Key::AudioVolumeDown, "XF86AudioLowerVolume"},
    {Key::AudioVolumeMute, "XF86AudioMute"},
    {Key::MediaPlay, "XF86AudioPlay"},
    {Key::MediaPause, "XF86AudioPause"},
    // Keyboards have no separate play/pause keysym: the play key is the one that toggles.
    {Key::MediaPlayPause, "XF86AudioPlay"},
    {Key::MediaStop, "XF86AudioStop"},
    {Key::MediaTrackNext, "XF86AudioNext"},
    {Key::MediaTrackPrevious, "XF86AudioPrev"},
};

template <std::size_t N>
std::string_view in_run(const std::string_view (&names)[N], Key key, Key first) {
    // The arrays must follow the enum's order within each run: Key::C minus Key::A is 2, which
    // gives "c".
    return names[static_cast<unsigned>(key) - static_cast<unsigned>(first)];
}

}  // namespace

// Each range test relies on the Key enum listing its run contiguously.
std::string_view keysym_name(Key key) {
    if (key >= Key::A && key <= Key::Z) return in_run(kLetters, key, Key::A);
    if (key >= Key::Digit0 && key <= Key::Digit9) return in_run(kDigits, key, Key::Digit0);
    if (key >= Key::F1 && key <= Key::F24) return in_run(kFunctionKeys, key, Key::F1);
    if (key >= Key::Numpad0 && key <= Key::Numpad9) return in_run(kKeypadDigits, key, Key::Numpad0);
    for (const auto& [named, name] : kNamedKeys)
        if (named == key) return name;
    // An empty view means no table names the key.
    return {};
}

namespace {

// The modifiers' names in the order both forms write them: Control, Alt, Shift, Super; the key last.
std::string with_modifiers(const Shortcut& shortcut, const std::string_view (&names)[4]) {
    // The output order is Control, Alt, Shift, Super, not the bit order (Alt is bit 0), and
    // names[i] must name kOrder[i]; bits outside these four are not written.
    constexpr unsigned kOrder[] = {kModControl, kModAlt, kModShift, kModSuper};
    std::string text;
    for (std::size_t i = 0; i < 4; ++i)
        if (shortcut.modifiers & kOrder[i]) text += names[i];
    // Example: modifiers kModAlt | kModControl (3) with Key::A gives "CTRL+ALT+a" for the portal
    // and "<Control><Alt>a" for GTK.
    return text += keysym_name(shortcut.key);
}

}  // namespace

std::string portal_trigger(const Shortcut& shortcut) {
    // Each "+" is part of its modifier's name, so a shortcut with no modifiers is just the keysym,
    // e.g. "space".
    return with_modifiers(shortcut, {"CTRL+", "ALT+", "SHIFT+", "LOGO+"});
}

std::string gtk_accelerator(const Shortcut& shortcut) {
    return with_modifiers(shortcut, {"<Control>", "<Alt>", "<Shift>", "<Super>"});
}

}  // namespace zoralt
