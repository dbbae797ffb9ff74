/*
 * Reads the text of a desktop entry line by line and keeps only the Type, Name, Hidden and
 * NoDisplay keys of its "[Desktop Entry]" group, then judges from them whether the entry is a
 * listed application. parse_desktop_entry tracks two flags: whether any group header has been
 * seen, and whether the current group is the main one. trim_spaces, unescape and is_true shape the
 * values it keeps. is_listed_application reads only the finished struct.
 */
#include "platform/linux/desktop_entry.h"

namespace zoralt {
namespace {

constexpr std::string_view kMainGroup = "Desktop Entry";

// Only spaces and tabs are stripped from either end; a "\r" or other whitespace stays, so " \tName
// " becomes "Name".
std::string_view trim_spaces(std::string_view text) {
    const auto is_space = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// Undoes \s, \n, \t, \r and \\; any other escape keeps its character, a final lone backslash
// is kept as it is.
std::string unescape(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        // The pre-increment consumes the escaped character, so the loop's own ++i moves past it;
        // "a\sb" becomes "a b".
        switch (const char next = value[++i]) {
            case 's': out.push_back(' '); break;
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            default: out.push_back(next); break;
        }
    }
    return out;
}

// Only "true" or "1" after trimming count, so "True" or "yes" give false.
bool is_true(std::string_view value) {
    value = trim_spaces(value);
    return value == "true" || value == "1";
}

}  // namespace

std::optional<DesktopEntry> parse_desktop_entry(std::string_view text) {
    DesktopEntry entry;
    bool any_group = false;
    bool in_main_group = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a newline the rest is the last line, and emptying text ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // One "\r" is dropped so CRLF files parse like LF ones.
        if (line.ends_with('\r')) line.remove_suffix(1);

        // Leading blanks are not part of anything; trailing ones belong to the value.
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;

        if (line.front() == '[') {
            const auto close = line.find(']');
            // A header without "]" rejects the whole text; anything after "]" is ignored, so
            // "[Desktop Entry] x" is accepted.
            if (close == std::string_view::npos) return std::nullopt;
            const std::string_view group = line.substr(1, close - 1);
            // Only the first group must be the main one. Later headers switch in_main_group, so a
            // second "[Desktop Entry]" further down resumes collecting keys.
            if (!any_group && group != kMainGroup) return std::nullopt;
            any_group = true;
            in_main_group = group == kMainGroup;
            continue;
        }

        const auto equals = line.find('=');
        // A line without "=" rejects the text even inside an ignored group.
        if (equals == std::string_view::npos || !any_group) return std::nullopt;
        if (!in_main_group) continue;
        // Keys must match exactly, so a localised "Name[de]" is not taken as Name.
        const std::string_view key = trim_spaces(line.substr(0, equals));
        std::string_view value = line.substr(equals + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);

        // Plain assignment means a repeated key keeps its last value.
        if (key == "Type") {
            entry.type = unescape(value);
        } else if (key == "Name") {
            entry.name = unescape(value);
        } else if (key == "Hidden") {
            entry.hidden = is_true(value);
        } else if (key == "NoDisplay") {
            entry.no_display = is_true(value);
        }
    }
    // Empty text, or text with only blanks and comments, yields nothing.
    if (!any_group) return std::nullopt;
    return entry;
}

bool is_listed_application(const DesktopEntry& entry) {
    // The type comparison is exact and case-sensitive.
    return entry.type == "Application" && !entry.hidden && !entry.no_display;
}

}  // namespace zoralt
