// Reading the records that cross the bridge or live in files from JSON, strictly: every key of
// the record present with its JSON type, other keys ignored. Errors are reasons for the bridge's
// invalid-args text, such as "missing field `trigger`".
#pragma once

#include <vector>

#include "model/clipboard_item.h"
#include "model/snippet_item.h"
#include "support/json.h"
#include "support/result.h"

namespace zoralt {

Result<SnippetItem> snippet_from_json(const Json& value);
Result<ClipboardItem> clipboard_item_from_json(const Json& value);

/// A whole file's array of records; nothing when any element is not a valid record.
std::optional<std::vector<SnippetItem>> snippets_from_json(const Json& value);
std::optional<std::vector<ClipboardItem>> clipboard_items_from_json(const Json& value);

/// The file form of a list: "[]" when empty, else two-space indentation, no final newline.
template <class Record>
std::string render_record_file(const std::vector<Record>& records) {
    Json array = Json::array();
    for (const auto& record : records) array.push_back(to_json(record));
    return to_pretty_json(array);
}

}  // namespace zoralt
