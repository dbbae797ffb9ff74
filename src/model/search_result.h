// One application, file or folder found by the search.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/json.h"

namespace zoralt {

struct SearchResult {
    std::string id;
    std::string name;
    std::string path;
    std::string category;
    std::string icon;
    std::optional<std::string> size_str;  // regular files only
    /// An application's other texts that find it (its generic name, keywords and program name),
    /// ranked below every name. Kept in the process: the page never receives them.
    std::vector<std::string> keywords{};

    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

inline Json to_json(const SearchResult& result) {
    Json json = Json::object();
    json["id"] = result.id;
    json["name"] = result.name;
    json["path"] = result.path;
    json["category"] = result.category;
    json["icon"] = result.icon;
    json["size_str"] = result.size_str ? Json(*result.size_str) : Json(nullptr);
    return json;
}

}  // namespace zoralt
