// The rules of the application catalogue: which names make the list, the Start Menu walk of a
// Windows host, and the start-apps query with the parsing of its output.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/program_starter.h"
#include "services/search_result.h"

namespace zoralt {

/// The catalogue being gathered. A name enters once: a later application whose name equals an
/// earlier one's in any letter case is dropped, and so is every name containing "uninstall".
class ApplicationList {
public:
    /// Appends an application record (category "Application", icon "🚀", no size). False, and
    /// nothing appended, when the name is empty, not UTF-8, an uninstaller's or already taken.
    bool add(std::string id, std::string name, std::string path);

    const std::vector<SearchResult>& records() const { return m_records; }
    std::vector<SearchResult> take() { return std::move(m_records); }

private:
    std::vector<SearchResult> m_records;
    std::unordered_set<std::string> m_lower_names;
};

/// Calls `visit` for every entry below `root` (not the root itself) down to depth `max_depth`,
/// the root's children being depth 1; entries at `max_depth` are visited but not entered.
/// Links to folders are followed, the root's included. Each folder's entries come in the order
/// the file system lists them, or sorted by name with `sorted`. Unreadable folders and entries
/// are skipped; a root that does not exist yields nothing.
void walk_application_tree(const std::filesystem::path& root, int max_depth, bool sorted,
                           const std::function<void(const std::filesystem::directory_entry&)>& visit);

// --- A Windows host ---

/// The per-user Start Menu under APPDATA, the all-users one under ProgramData, then the Desktop,
/// each left out when unknown.
std::vector<std::filesystem::path> windows_catalogue_roots(const std::optional<std::filesystem::path>& app_data,
                                                           const std::optional<std::filesystem::path>& program_data,
                                                           const std::optional<std::filesystem::path>& desktop);

/// The name a Start Menu entry is listed under: its file name without the last extension, when
/// that extension is "lnk", "url" or "exe" in any letter case and what is left is UTF-8 text.
std::optional<std::string> windows_application_name(std::string_view file_name);

/// Adds the shortcuts and programs found below the roots, in root and walk order.
void add_windows_file_applications(const std::vector<std::filesystem::path>& roots, ApplicationList& list);

/// The start-apps query: PowerShell listing the store and start-menu apps as "name|id" lines.
ProgramCall start_apps_query();

/// Adds the store apps of the query's output: "uwp:" + id as the id, the id alone as the path.
void add_start_apps(std::string_view output, ApplicationList& list);

/// The whole Windows catalogue: file applications, then store apps from the query's output
/// (nothing when the query could not run or failed).
std::vector<SearchResult> windows_catalogue(const std::vector<std::filesystem::path>& roots,
                                            const std::optional<std::string>& start_apps_output);

}  // namespace zoralt
