// The application catalogue of a Windows host: the Start Menu walk, and the start-apps query
// with the parsing of its output.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/application_list.h"
#include "model/search_result.h"
#include "platform/program_starter.h"

namespace zoralt {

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
