// What the history records about a copied text: counts, a one-line preview and its kind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/clipboard_item.h"

namespace zoralt {

/// Unicode scalar values in UTF-8 text.
std::uint64_t count_chars(std::string_view text);

/// Line feeds, plus one when the part after the last line feed is not empty.
std::uint64_t count_lines(std::string_view text);

/// The first line, trimmed, cut to 97 bytes plus "..." when longer than 100 bytes (never inside
/// a character); "Whitespace content" when the first line is blank.
std::string make_preview(std::string_view text);

/// "Link", "Color", "Code" or "Text", by the first rule that holds on the trimmed text.
std::string classify_text(std::string_view text);

/// A complete history entry for `text`, copied at `copied_at`, with the given id.
ClipboardItem make_clipboard_item(std::string text, std::string id, std::int64_t copied_at);

}  // namespace zoralt
