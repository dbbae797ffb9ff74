// One entry of the clipboard history.
#pragma once

#include <cstdint>
#include <string>

#include "support/json.h"

namespace zoralt {

struct ClipboardItem {
    std::string id;
    std::string content;  // the text exactly as copied
    std::string preview;
    std::string item_type;       // "Text", "Code", "Link" or "Color"
    std::int64_t copied_at = 0;  // milliseconds since the Unix epoch
    std::uint64_t char_count = 0;
    std::uint64_t line_count = 0;

    friend bool operator==(const ClipboardItem&, const ClipboardItem&) = default;
};

inline Json to_json(const ClipboardItem& item) {
    Json json = Json::object();
    json["id"] = item.id;
    json["content"] = item.content;
    json["preview"] = item.preview;
    json["item_type"] = item.item_type;
    json["copied_at"] = item.copied_at;
    json["char_count"] = item.char_count;
    json["line_count"] = item.line_count;
    return json;
}

}  // namespace zoralt
