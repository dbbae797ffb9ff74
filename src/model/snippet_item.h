// One user snippet: a text found by its trigger word.
#pragma once

#include <cstdint>
#include <string>

#include "support/json.h"

namespace zoralt {

struct SnippetItem {
    std::string id;
    std::string trigger;
    std::string title;
    std::string content;
    std::int64_t created_at = 0;  // milliseconds since the Unix epoch

    friend bool operator==(const SnippetItem&, const SnippetItem&) = default;
};

inline Json to_json(const SnippetItem& snippet) {
    Json json = Json::object();
    json["id"] = snippet.id;
    json["trigger"] = snippet.trigger;
    json["title"] = snippet.title;
    json["content"] = snippet.content;
    json["created_at"] = snippet.created_at;
    return json;
}

}  // namespace zoralt
