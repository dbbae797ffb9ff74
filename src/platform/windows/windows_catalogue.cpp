/*
 * Builds the Windows application list from two sources: shortcuts and executables found by walking
 * the Start Menu and Desktop folders, and the "name|id" lines printed by a PowerShell
 * Get-StartApps query. The roots and the query output are passed in, so listing and parsing never
 * read the environment. windows_catalogue adds file entries first and store apps after them, into
 * one ApplicationList.
 */
#include "platform/windows/windows_catalogue.h"

#include "model/open_target.h"
#include "support/application_tree.h"
#include "support/file_name.h"
#include "support/unicode.h"

namespace zoralt {
namespace {

namespace fs = std::filesystem;

constexpr int kStartMenuDepth = 4;

// sanitize_utf8 replaces invalid bytes, so the id and path strings stay valid UTF-8.
std::string utf8_path(const fs::path& path) {
    const auto text = path.u8string();
    return sanitize_utf8(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

}  // namespace

std::vector<fs::path> windows_catalogue_roots(const std::optional<fs::path>& app_data,
                                              const std::optional<fs::path>& program_data,
                                              const std::optional<fs::path>& desktop) {
    std::vector<fs::path> roots;
    // Both Start Menus share the same subpath; the APPDATA one comes first.
    for (const auto& base : {app_data, program_data}) {
        if (base) roots.push_back(*base / "Microsoft" / "Windows" / "Start Menu" / "Programs");
    }
    if (desktop) roots.push_back(*desktop);
    return roots;
}

std::optional<std::string> windows_application_name(std::string_view file_name) {
    const auto extension = file_extension(file_name);
    if (!extension || !is_valid_utf8(*extension)) return std::nullopt;
    const std::string lower_extension = to_lower(*extension);
    if (lower_extension != "lnk" && lower_extension != "url" && lower_extension != "exe") return std::nullopt;
    // The stem drops the extension and its dot: "Notepad.lnk" gives "Notepad", and "a.b.exe" gives
    // "a.b".
    const std::string_view stem = file_name.substr(0, file_name.size() - extension->size() - 1);
    if (stem.empty() || !is_valid_utf8(stem)) return std::nullopt;
    return std::string(stem);
}

void add_windows_file_applications(const std::vector<fs::path>& roots, ApplicationList& list) {
    for (const auto& root : roots) {
        walk_application_tree(root, kStartMenuDepth, false, [&](const fs::directory_entry& entry) {
            const auto file_name = entry.path().filename().u8string();
            const auto name = windows_application_name(
                std::string_view(reinterpret_cast<const char*>(file_name.data()), file_name.size()));
            if (!name) return;
            const std::string path = utf8_path(entry.path());
            // A file entry's full path serves as both its id and its path.
            list.add(path, *name, path);
        });
    }
}

ProgramCall start_apps_query() {
    return {
        "powershell",
        {"-NoProfile", "-NonInteractive", "-Command", "Get-StartApps | ForEach-Object { $_.Name + '|' + $_.AppID }"}};
}

void add_start_apps(std::string_view output, ApplicationList& list) {
    const std::string text = sanitize_utf8(output);
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // A trailing '\r' is stripped here only on lines ended by '\n'; on the last line the trim
        // below removes it.
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

        line = trim_white_space(line);
        // Only the first '|' splits the line, so a bar inside the id stays part of it: "A|B|C"
        // gives name "A" and id "B|C".
        const auto bar = line.find('|');
        if (line.empty() || bar == std::string_view::npos) continue;
        const std::string_view name = trim_white_space(line.substr(0, bar));
        const std::string_view id = trim_white_space(line.substr(bar + 1));
        // An empty id is kept: the name alone still tells the user the app exists.
        list.add(std::string(kStoreAppPrefix) + std::string(id), std::string(name), std::string(id));
    }
}

std::vector<SearchResult> windows_catalogue(const std::vector<fs::path>& roots,
                                            const std::optional<std::string>& start_apps_output) {
    ApplicationList list;
    add_windows_file_applications(roots, list);
    if (start_apps_output) add_start_apps(*start_apps_output, list);
    return list.take();
}

}  // namespace zoralt
