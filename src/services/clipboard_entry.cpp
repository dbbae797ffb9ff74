/*
 * Builds a clipboard history entry from a copied text. make_clipboard_item runs the four helpers
 * on the text, counting scalar values and lines, taking a trimmed first-line preview and choosing
 * a kind by ordered prefix and substring rules, and only then moves the text into the item.
 */
#include "services/clipboard_entry.h"

#include <algorithm>
#include <array>

#include "support/unicode.h"

namespace zoralt {

std::uint64_t count_chars(std::string_view text) {
    // Every scalar value has exactly one byte that is not a continuation byte.
    return static_cast<std::uint64_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::uint64_t count_lines(std::string_view text) {
    const auto feeds = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    const auto last_feed = text.rfind('\n');
    // Examples: "a\nb" has one feed and a non-empty tail, so 2; "a\n" gives 1; "\n" gives 1; ""
    // gives 0.
    const bool tail_empty = last_feed == std::string_view::npos ? text.empty() : last_feed + 1 == text.size();
    return feeds + (tail_empty ? 0 : 1);
}

std::string make_preview(std::string_view text) {
    constexpr size_t kLimit = 100;
    constexpr size_t kKept = 97;
    // With no line feed, find answers npos and substr keeps the whole text.
    std::string_view first_line = text.substr(0, text.find('\n'));
    // The carriage return of a CRLF ending is dropped only when a line feed was actually found
    // after it.
    if (first_line.size() < text.size() && first_line.ends_with('\r')) first_line.remove_suffix(1);
    const std::string_view line = trim_white_space(first_line);
    if (line.size() > kLimit) {
        size_t cut = kKept;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        return std::string(line.substr(0, cut)) + "...";
    }
    // This test runs after the trim, so a blank first line gives the placeholder even when later
    // lines hold text.
    if (line.empty()) return "Whitespace content";
    return std::string(line);
}

std::string classify_text(std::string_view text) {
    const std::string_view t = trim_white_space(text);
    if (t.starts_with("http://") || t.starts_with("https://")) return "Link";
    // Only the length is checked (4, 7 or 9 bytes, as in #rgb, #rrggbb and #rrggbbaa). The digits
    // are not, so "#tag" counts as a Color.
    if (t.starts_with('#') && (t.size() == 4 || t.size() == 7 || t.size() == 9)) return "Color";
    if (t.starts_with("rgb(") || t.starts_with("rgba(")) return "Color";
    static constexpr std::array<std::string_view, 8> kCodeWords{"fn ",     "function ", "const ",  "let ",
                                                                "import ", "class ",    "struct ", "pub "};
    // The words are searched anywhere in the text, so prose containing "let " is classed as Code.
    // Link and Color are tried before this.
    if (std::any_of(kCodeWords.begin(), kCodeWords.end(),
                    [&](std::string_view w) { return t.find(w) != std::string_view::npos; }))
        return "Code";
    if (t.find("=>") != std::string_view::npos) return "Code";
    if (t.find('{') != std::string_view::npos && t.find('}') != std::string_view::npos) return "Code";
    return "Text";
}

ClipboardItem make_clipboard_item(std::string text, std::string id, std::int64_t copied_at) {
    ClipboardItem item;
    item.char_count = count_chars(text);
    item.line_count = count_lines(text);
    item.preview = make_preview(text);
    item.item_type = classify_text(text);
    item.id = std::move(id);
    item.copied_at = copied_at;
    item.content = std::move(text);
    return item;
}

}  // namespace zoralt
