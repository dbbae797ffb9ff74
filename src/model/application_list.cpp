/*
 * Filters each candidate name before it becomes a SearchResult, keeping the lower-cased form so
 * that a later name differing only in letter case is refused.
 */
#include "model/application_list.h"

#include "support/unicode.h"

namespace zoralt {
namespace {

constexpr std::string_view kRocket = "\xF0\x9F\x9A\x80";

}  // namespace

bool ApplicationList::add(std::string id, std::string name, std::string path, std::vector<std::string> keywords) {
    if (name.empty() || !is_valid_utf8(name)) return false;
    std::string lower = to_lower(name);
    // Tested before the insert, so a rejected uninstaller does not reserve its name against a
    // later entry.
    if (lower.find("uninstall") != std::string::npos) return false;
    if (!m_lower_names.insert(std::move(lower)).second) return false;
    std::erase_if(keywords, [](const std::string& keyword) { return keyword.empty() || !is_valid_utf8(keyword); });
    m_records.push_back(SearchResult{std::move(id), std::move(name), std::move(path), "Application",
                                     std::string(kRocket), std::nullopt, std::move(keywords)});
    return true;
}

}  // namespace zoralt
