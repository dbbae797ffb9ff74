#include "platform/linux/desktop_catalogue.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <unordered_set>

#include "model/application_list.h"
#include "platform/linux/small_file.h"
#include "platform/linux/xdg_user_folders.h"
#include "support/application_tree.h"
#include "support/unicode.h"

namespace zoralt {
namespace {

namespace fs = std::filesystem;

// The same depth as a Start Menu walk; application folders rarely nest more than once.
constexpr int kEntryDepth = 4;
// Real entries, translations and all, stay far below this; anything larger is not an entry.
constexpr std::size_t kMaxEntrySize = 1024 * 1024;
constexpr std::string_view kEntrySuffix = ".desktop";
// The launcher's own entry: looking it up is what starts GIO's watch on the application folders.
constexpr const char* kOwnDesktopId = "app.kelvane.zoralt.desktop";

std::optional<fs::path> absolute_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return fs::path(value);
}

void add_folder_once(std::vector<fs::path>& folders, const fs::path& folder) {
    const fs::path normal = folder.lexically_normal();
    if (std::find(folders.begin(), folders.end(), normal) == folders.end()) folders.push_back(normal);
}

// The entry's text, when it is a regular file of a sane size.
std::optional<std::string> read_entry(const fs::path& path) { return read_small_regular_file(path, kMaxEntrySize); }

bool is_entry_file(const fs::directory_entry& entry) {
    std::error_code error;
    return entry.path().filename().string().ends_with(kEntrySuffix) && entry.is_regular_file(error);
}

// The program's file name as the entry's Exec line starts it, without quotes or folder.
std::string program_name(GAppInfo* info) {
    const char* executable = g_app_info_get_executable(info);
    if (executable == nullptr) return {};
    std::string_view program = executable;
    if (program.size() >= 2 && (program.front() == '"' || program.front() == '\'') && program.back() == program.front())
        program = program.substr(1, program.size() - 2);
    if (const auto slash = program.rfind('/'); slash != std::string_view::npos) program.remove_prefix(slash + 1);
    return std::string(program);
}

// The application of the entry at `path`, as GIO reads it; nothing for an entry that is not one.
GDesktopAppInfo* load_entry(const fs::path& path) {
    const auto text = read_entry(path);
    if (!text) return nullptr;
    g_autoptr(GKeyFile) key_file = g_key_file_new();
    // Without translations other than the user's languages, as GIO loads an entry itself.
    if (!g_key_file_load_from_data(key_file, text->data(), text->size(), G_KEY_FILE_NONE, nullptr)) return nullptr;
    // GIO names an entry without a name "Unnamed": such an entry is broken, not an application.
    if (!g_key_file_has_key(key_file, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_NAME, nullptr)) return nullptr;
    // GIO refuses what is not an application, and one whose TryExec or Exec program is missing.
    return g_desktop_app_info_new_from_keyfile(key_file);
}

void add_entry(const fs::path& path, ApplicationList& list) {
    // The path travels to the page and back as JSON text: one that is not UTF-8 would return
    // altered and name another file.
    std::string text_path = path.string();
    if (!is_valid_utf8(text_path)) return;
    g_autoptr(GDesktopAppInfo) entry = load_entry(path);
    if (entry == nullptr) return;
    GAppInfo* info = G_APP_INFO(entry);
    // Hidden is a deleted entry; should_show weighs NoDisplay, OnlyShowIn and NotShowIn against
    // XDG_CURRENT_DESKTOP, as the desktop's own menu does.
    if (g_desktop_app_info_get_is_hidden(entry) || !g_app_info_should_show(info)) return;

    std::vector<std::string> keywords;
    if (const char* generic = g_desktop_app_info_get_generic_name(entry)) keywords.emplace_back(generic);
    if (const char* const* words = g_desktop_app_info_get_keywords(entry)) {
        for (; *words != nullptr; ++words) keywords.emplace_back(*words);
    }
    keywords.push_back(program_name(info));
    list.add(text_path, g_app_info_get_name(info), text_path, std::move(keywords));
}

std::string desktop_file_id(const fs::path& folder, const fs::path& path) {
    std::string id = path.lexically_relative(folder).string();
    std::replace(id.begin(), id.end(), '/', '-');
    return id;
}

}  // namespace

DesktopCatalogueRoots desktop_catalogue_roots() {
    DesktopCatalogueRoots roots;
    const auto home = home_folder();
    if (auto data_home = absolute_env("XDG_DATA_HOME")) {
        add_folder_once(roots.application_folders, *data_home / "applications");
    } else if (home) {
        add_folder_once(roots.application_folders, *home / ".local/share/applications");
    }

    const char* data_dirs = std::getenv("XDG_DATA_DIRS");
    const std::string_view dirs =
        data_dirs != nullptr && data_dirs[0] != '\0' ? data_dirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const auto end = std::min(dirs.find(':', start), dirs.size());
        const std::string_view dir = dirs.substr(start, end - start);
        if (dir.starts_with('/')) add_folder_once(roots.application_folders, fs::path(dir) / "applications");
        start = end + 1;
    }

    static constexpr std::pair<const char*, const char*> kDesktop[] = {{"XDG_DESKTOP_DIR", "Desktop"}};
    roots.desktop = xdg_user_folders(kDesktop).front();
    return roots;
}

std::vector<SearchResult> scan_desktop_catalogue(const DesktopCatalogueRoots& roots) {
    // GIO watches the application folders (for GAppInfoMonitor) from its first lookup on; made
    // here, the watch stands even when no entry exists yet.
    if (GDesktopAppInfo* own = g_desktop_app_info_new(kOwnDesktopId)) g_object_unref(own);

    ApplicationList list;
    std::unordered_set<std::string> seen_ids;
    for (const auto& folder : roots.application_folders) {
        // Sorted, so that of two entries with one name the same one wins on every start.
        walk_application_tree(folder, kEntryDepth, true, [&](const fs::directory_entry& entry) {
            if (!is_entry_file(entry)) return;
            // The first folder's entry of an id stands for it, even when it hides the
            // application: that is how a user removes a system entry from the menus.
            if (!seen_ids.insert(desktop_file_id(folder, entry.path())).second) return;
            add_entry(entry.path(), list);
        });
    }
    if (roots.desktop) {
        walk_application_tree(*roots.desktop, kEntryDepth, true, [&](const fs::directory_entry& entry) {
            if (is_entry_file(entry)) add_entry(entry.path(), list);
        });
    }
    return list.take();
}

std::optional<std::string> desktop_entry_icon(const fs::path& path) {
    if (!path.filename().string().ends_with(kEntrySuffix)) return std::nullopt;
    g_autoptr(GDesktopAppInfo) entry = load_entry(path);
    GIcon* icon = entry ? g_app_info_get_icon(G_APP_INFO(entry)) : nullptr;
    if (icon == nullptr) return std::nullopt;
    g_autofree char* text = g_icon_to_string(icon);
    if (text == nullptr) return std::nullopt;
    return std::string(text);
}

}  // namespace zoralt
