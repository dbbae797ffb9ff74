/*
 * Checks how parse_shortcut_text turns text such as "Ctrl+Shift+K" into a Shortcut made of
 * modifier bits and a Key. It also covers the parser's exact error messages, key names parsing
 * back to their keys, the Windows virtual-key mapping, shortcut ids and descriptions, and
 * ShortcutRegistrar against a fake facility. The helpers rebuild the parser's messages from fixed
 * tails, so each case lists only the text that varies.
 */
#include "model/shortcut_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "services/shortcut_registrar.h"

namespace zoralt {
namespace {

// The tails are the parser's wording verbatim. Errors are compared with EXPECT_EQ, so any change
// to that wording must be made here too.
const std::string kInvalidFormatTail =
    "\", an hotkey should have the modifiers first and only one main key, for example: \"Shift + Alt + K\"";
const std::string kUnrecognisedTail =
    "\" as a valid key for hotkey, if you feel like it should be, please report this to the Zoralt maintainers";

std::string invalid_format(const std::string& text) { return "Invalid hotkey format: \"" + text + kInvalidFormatTail; }
std::string unrecognised(const std::string& token) { return "Couldn't recognize \"" + token + kUnrecognisedTail; }
// Unlike the other two messages, this one carries the whole input, not the offending token.
std::string empty_token(const std::string& text) { return "Found empty token while parsing hotkey: " + text; }

// Builds the very long inputs. For example, repeat("Alt+", 25'000) + "K" is 100,001 characters and
// must still parse, with the repeated Alt collapsing to one bit.
std::string repeat(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

struct Accepted {
    std::string text;
    Shortcut expected;
};

// Modifiers and key names are case-insensitive. Blanks around tokens are trimmed, including
// non-ASCII ones. Aliases map as follows: CmdOrCtrl and CommandOrControl to Control, Option to
// Alt, Command and Cmd to Super. A text with no modifiers is accepted, and the "Key" and "Num"
// prefixes are accepted.
TEST(ShortcutText, AcceptsModifiersAndKeysInAnyCaseAndSpacing) {
    const std::vector<Accepted> cases = {
        {"Alt+Space", {kModAlt, Key::Space}},
        {"alt+space", {kModAlt, Key::Space}},
        {"ALT + SPACE", {kModAlt, Key::Space}},
        {" \tShift +  digit7 \n", {kModShift, Key::Digit7}},
        {"Alt\u00A0+\u3000Space", {kModAlt, Key::Space}},  // non-ASCII blanks are blanks too
        {"CmdOrCtrl+Shift+K", {kModControl | kModShift, Key::K}},
        {"CommandOrControl+NumpadPlus", {kModControl, Key::NumpadAdd}},
        {"Option+Command+F24", {kModAlt | kModSuper, Key::F24}},
        {"Ctrl+Alt+Shift+Super+MediaTrackPrev",
         {kModControl | kModAlt | kModShift | kModSuper, Key::MediaTrackPrevious}},
        {"Alt+Alt+1", {kModAlt, Key::Digit1}},
        {"K", {0, Key::K}},
        {"Esc", {0, Key::Escape}},
        {"Up", {0, Key::ArrowUp}},
        {"PauseBreak", {0, Key::Pause}},
        {"VolumeUp", {0, Key::AudioVolumeUp}},
        {"Control+Num5", {kModControl, Key::Numpad5}},
        {"Control+/", {kModControl, Key::Slash}},
        {"Shift+`", {kModShift, Key::Backquote}},
        {"Super+\\", {kModSuper, Key::Backslash}},
        {"Alt+'", {kModAlt, Key::Quote}},
        {"super+keyq", {kModSuper, Key::Q}},
        {"cmd+numequal", {kModSuper, Key::NumpadEqual}},
        {repeat("Alt+", 25'000) + "K", {kModAlt, Key::K}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        const auto parsed = parse_shortcut_text(c.text);
        ASSERT_TRUE(parsed.ok()) << parsed.error().substr(0, 200);
        EXPECT_EQ(parsed.value(), c.expected);
    }
}

TEST(ShortcutText, EveryCanonicalKeyNameParsesBackToItsKey) {
    // Assumes the Key values from 0 to MediaTrackPrevious are contiguous and that
    // MediaTrackPrevious is the last one. Every canonical name must parse alone and after a
    // lowercase modifier.
    for (unsigned i = 0; i <= static_cast<unsigned>(Key::MediaTrackPrevious); ++i) {
        const auto key = static_cast<Key>(i);
        const std::string name(key_name(key));
        SCOPED_TRACE(name);
        const auto alone = parse_shortcut_text(name);
        ASSERT_TRUE(alone.ok()) << alone.error();
        EXPECT_EQ(alone.value(), (Shortcut{0, key}));
        const auto with_modifier = parse_shortcut_text("shift+" + name);
        ASSERT_TRUE(with_modifier.ok()) << with_modifier.error();
        EXPECT_EQ(with_modifier.value(), (Shortcut{kModShift, key}));
    }
}

struct Rejected {
    std::string text;
    std::string error;
};

// Tokens are checked left to right. An unknown token in modifier position gives unrecognised. Any
// token after the main key gives invalid_format over the whole text, as do modifiers with no key.
// A lone token must be a key, and blank input gives unrecognised(""). Tokens are trimmed in
// messages, so " f25 " is reported as "f25".
TEST(ShortcutText, RejectsMalformedTextsWithTheParserMessage) {
    const std::string long_token(100'000, 'A');
    const std::string pluses(100'000, '+');
    const std::vector<Rejected> cases = {
        {"Alt+Meta+K", unrecognised("Meta")},
        {"Alt+Meta", unrecognised("Meta")},
        {"Meta", unrecognised("Meta")},
        {"Alt+K+Shift", invalid_format("Alt+K+Shift")},
        {"Alt+K+Meta", invalid_format("Alt+K+Meta")},
        {"Alt+Shift", invalid_format("Alt+Shift")},
        {"Alt", unrecognised("Alt")},  // a lone token must be a key
        {"", unrecognised("")},
        {"   ", unrecognised("")},
        {"Alt++K", empty_token("Alt++K")},
        {"+K", empty_token("+K")},
        {"Alt+", empty_token("Alt+")},
        {"Alt+ +K", empty_token("Alt+ +K")},
        {"Meta++K", empty_token("Meta++K")},  // empty tokens are found before unknown ones
        {"Alt+ f25 ", unrecognised("f25")},
        {"Alt+F0", unrecognised("F0")},
        {"Alt+Numpad10", unrecognised("Numpad10")},
        {"Alt+Ä", unrecognised("Ä")},
        {long_token, unrecognised(long_token)},
        {"Alt+" + long_token, unrecognised(long_token)},
        {pluses, empty_token(pluses)},
        {std::string("Alt+\xff\xfe", 6), unrecognised("\xff\xfe")},
        {std::string("Alt+K\0", 6), unrecognised(std::string("K\0", 2))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        const auto parsed = parse_shortcut_text(c.text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error(), c.error);
    }
}

TEST(ShortcutText, WindowsVirtualKeyCodes) {
    // The codes are Win32 virtual-key codes. nullopt marks keys that have no such code.
    const std::vector<std::pair<Key, std::optional<std::uint16_t>>> cases = {
        {Key::Space, 0x20},
        {Key::A, 0x41},
        {Key::Z, 0x5A},
        {Key::Digit0, 0x30},
        {Key::F1, 0x70},
        {Key::F24, 0x87},
        {Key::Backquote, 0xC0},
        {Key::Slash, 0xBF},
        {Key::Semicolon, 0xBA},
        {Key::Enter, 0x0D},
        {Key::PageUp, 0x21},
        {Key::ArrowLeft, 0x25},
        {Key::PrintScreen, 0x2C},
        {Key::Numpad0, 0x60},
        {Key::NumpadAdd, 0x6B},
        {Key::NumpadDivide, 0x6F},
        {Key::AudioVolumeUp, 0xAF},
        {Key::MediaPlayPause, 0xB3},
        {Key::MediaTrackPrevious, 0xB1},
        {Key::MediaPlay, std::nullopt},
        {Key::MediaPause, std::nullopt},
        {Key::NumpadEnter, std::nullopt},
        {Key::NumpadEqual, std::nullopt},
    };
    for (const auto& [key, code] : cases) EXPECT_EQ(windows_virtual_key(key), code) << key_name(key);
}

// Covers every value 0 to 15 of the modifier field with every key, and requires each pair to get
// its own id.
TEST(ShortcutText, IdsAreDistinctForEveryCombination) {
    std::set<std::uint32_t> ids;
    unsigned combinations = 0;
    for (unsigned modifiers = 0; modifiers < 16; ++modifiers) {
        for (unsigned i = 0; i <= static_cast<unsigned>(Key::MediaTrackPrevious); ++i) {
            ids.insert(shortcut_id({modifiers, static_cast<Key>(i)}));
            ++combinations;
        }
    }
    EXPECT_EQ(ids.size(), combinations);
    EXPECT_EQ(describe_shortcut({kModAlt, Key::Space}), "Alt+Space (id 65568)");
    // Modifiers are printed in a fixed order (Control before Shift), whatever order the bits were
    // OR-ed in, followed by the canonical key name and the id.
    EXPECT_EQ(describe_shortcut({kModShift | kModControl, Key::K}), "Control+Shift+KeyK (id 393291)");
}

int unregister_calls(const FakeGlobalShortcut& facility) {
    // Counts the unregister_all entries in the fake's call log.
    return static_cast<int>(std::count(facility.calls.begin(), facility.calls.end(), "unregister_all"));
}

TEST(ShortcutRegistrar, SuccessReplacesTheHeldShortcut) {
    FakeGlobalShortcut facility;
    ShortcutRegistrar registrar(facility);
    ASSERT_TRUE(registrar.register_text("Alt+Space").ok());
    ASSERT_TRUE(registrar.register_text("control + k").ok());
    EXPECT_EQ(facility.registered, (Shortcut{kModControl, Key::K}));
    // Each successful register_text unregisters before it registers, so two successes make two
    // calls, and the later shortcut replaces the earlier one.
    EXPECT_EQ(unregister_calls(facility), 2);
}

TEST(ShortcutRegistrar, ParseFailureKeepsTheOldShortcut) {
    FakeGlobalShortcut facility;
    ShortcutRegistrar registrar(facility);
    ASSERT_TRUE(registrar.register_text("Alt+Space").ok());
    const std::vector<Rejected> cases = {
        {"Alt+Meta+K", "Invalid shortcut format 'Alt+Meta+K': " + unrecognised("Meta")},
        {"Alt+K+Shift", "Invalid shortcut format 'Alt+K+Shift': " + invalid_format("Alt+K+Shift")},
        {"Alt+Shift", "Invalid shortcut format 'Alt+Shift': " + invalid_format("Alt+Shift")},
    };
    for (const auto& c : cases) {
        const auto status = registrar.register_text(c.text);
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error(), c.error);
    }
    EXPECT_EQ(facility.registered, (Shortcut{kModAlt, Key::Space}));
    // The count is still 1, from the first registration, because a text that fails to parse
    // returns before the facility is touched.
    EXPECT_EQ(unregister_calls(facility), 1);
}

TEST(ShortcutRegistrar, RegistrationFailureLeavesNoneAndWrapsTheReason) {
    FakeGlobalShortcut facility;
    ShortcutRegistrar registrar(facility);
    ASSERT_TRUE(registrar.register_text("Alt+Space").ok());
    facility.refuse_with = "HotKey already registered: Control+Alt+KeyK (id 196683)";
    const auto status = registrar.register_text("Ctrl+Alt+K");
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(),
              "Failed to register shortcut 'Ctrl+Alt+K': HotKey already registered: Control+Alt+KeyK (id 196683)");
    // The old Alt+Space was already unregistered before the refused attempt, so nothing is held.
    EXPECT_EQ(facility.registered, std::nullopt);
}

}  // namespace
}  // namespace zoralt
