// Reading the few keys of a freedesktop desktop entry (a ".desktop" file) that decide whether
// and how an application is listed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zoralt {

struct DesktopEntry {
    std::string type;  // "Application", "Link", "Directory", ...
    std::string name;  // the Name key without a locale, escapes undone; may be empty
    bool hidden = false;
    bool no_display = false;

    friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

/// The keys of the file's "[Desktop Entry]" group, which must be its first group. Nothing when
/// the text is not a key file of that shape: a line that is neither a comment, a group header
/// nor a "Key=Value" pair, a key before the first group, or another first group. Like the
/// desktop's own reader, a key given twice takes its last value. Accepts any bytes.
std::optional<DesktopEntry> parse_desktop_entry(std::string_view text);

/// Whether the entry belongs in the application list: an application, neither hidden (deleted)
/// nor marked not to be displayed.
bool is_listed_application(const DesktopEntry& entry);

}  // namespace zoralt
