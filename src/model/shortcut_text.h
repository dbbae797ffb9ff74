// Shortcut texts such as "Alt+Space": "+"-joined tokens, modifiers first, exactly one key last,
// letter case and blanks around tokens ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace zoralt {

/// Modifier bits of a shortcut.
enum Modifier : unsigned {
    kModAlt = 1u << 0,
    kModControl = 1u << 1,
    kModShift = 1u << 2,
    kModSuper = 1u << 3,  // the Windows key
};

/// Every key a shortcut text can name. Aliases (Esc, Up, Num0, PauseBreak, ...) parse to these.
enum class Key : std::uint8_t {
    // clang-format off
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    Backquote, Minus, Equal, BracketLeft, BracketRight, Backslash, Semicolon, Quote, Comma, Period, Slash,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24,
    Space, Enter, Tab, Backspace, Escape, Delete, Insert, Home, End, PageUp, PageDown,
    ArrowUp, ArrowDown, ArrowLeft, ArrowRight, CapsLock, NumLock, ScrollLock, PrintScreen, Pause,
    Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
    NumpadAdd, NumpadSubtract, NumpadMultiply, NumpadDivide, NumpadDecimal, NumpadEnter, NumpadEqual,
    AudioVolumeUp, AudioVolumeDown, AudioVolumeMute,
    MediaPlay, MediaPause, MediaPlayPause, MediaStop, MediaTrackNext, MediaTrackPrevious,
    // clang-format on
};

/// A parsed shortcut: a set of modifiers (possibly empty) and one key.
struct Shortcut {
    unsigned modifiers = 0;
    Key key = Key::Space;

    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

/// Parses a shortcut text. The error is the parser's own message ("Found empty token while
/// parsing hotkey: ...", the invalid-format message, the unrecognised-key message); callers wrap it.
Result<Shortcut> parse_shortcut_text(std::string_view text);

/// The key's canonical name ("KeyA", "Digit1", "Space", "NumpadAdd", ...).
std::string_view key_name(Key key);

/// The Windows virtual-key code of the key; nothing for keys Windows has no code for.
std::optional<std::uint16_t> windows_virtual_key(Key key);

/// A stable numeric id for a combination, derived from its modifiers and key.
std::uint32_t shortcut_id(const Shortcut& shortcut);

/// The diagnostic rendering used after "HotKey already registered: ": modifiers, key and id.
std::string describe_shortcut(const Shortcut& shortcut);

}  // namespace zoralt
