// The application catalogue being gathered, with the rules on which names make the list.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "model/search_result.h"

namespace zoralt {

/// The catalogue being gathered. A name enters once: a later application whose name equals an
/// earlier one's in any letter case is dropped, and so is every name containing "uninstall".
class ApplicationList {
public:
    /// Appends an application record (category "Application", icon "🚀", no size) with the other
    /// texts it is found by. False, and nothing appended, when the name is empty, not UTF-8, an
    /// uninstaller's or already taken; keywords that are empty or not UTF-8 are left out.
    bool add(std::string id, std::string name, std::string path, std::vector<std::string> keywords = {});

    const std::vector<SearchResult>& records() const { return m_records; }
    std::vector<SearchResult> take() { return std::move(m_records); }

private:
    std::vector<SearchResult> m_records;
    std::unordered_set<std::string> m_lower_names;
};

}  // namespace zoralt
