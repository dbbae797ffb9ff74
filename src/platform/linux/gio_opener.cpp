#include "platform/linux/gio_opener.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "model/open_target.h"

namespace zoralt {
namespace {

constexpr int kFileManagerTimeoutMs = 2000;
constexpr std::string_view kDesktopEntrySuffix = ".desktop";

std::string prefixed(const char* prefix, std::string_view reason) { return std::string(prefix) + std::string(reason); }

// GIO takes C strings, so an embedded NUL would cut the text short; and an empty path names the
// current folder. Either would open something the user did not choose.
std::optional<std::string> unusable_text_reason(const std::string& text, const char* what) {
    if (text.empty()) return std::string("the ") + what + " is empty";
    if (text.find('\0') != std::string::npos) return std::string("the ") + what + " contains a NUL character";
    return std::nullopt;
}

Status launch_default_for_uri(const char* uri, const char* error_prefix) {
    g_autoptr(GError) error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) return fail(prefixed(error_prefix, error->message));
    return ok_status();
}

Status launch_default_for(GFile* item, const char* error_prefix) {
    g_autofree gchar* uri = g_file_get_uri(item);
    return launch_default_for_uri(uri, error_prefix);
}

// Opening an entry means what it describes: an application is started and a link entry is
// followed. Handing the file itself to its default application would open it in a text editor.
Status open_desktop_entry(const char* path) {
    g_autoptr(GDesktopAppInfo) app = g_desktop_app_info_new_from_filename(path);
    if (app) {
        g_autoptr(GError) error = nullptr;
        if (!g_app_info_launch(G_APP_INFO(app), nullptr, nullptr, &error))
            return fail(prefixed(kFailedToLaunchApp, error->message));
        return ok_status();
    }

    g_autoptr(GKeyFile) entry = g_key_file_new();
    g_autoptr(GError) error = nullptr;
    if (!g_key_file_load_from_file(entry, path, G_KEY_FILE_NONE, &error))
        return fail(prefixed(kFailedToLaunchApp, error->message));
    g_autofree gchar* type =
        g_key_file_get_string(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_TYPE, nullptr);
    const std::string_view kind = type ? type : "";
    if (kind == G_KEY_FILE_DESKTOP_TYPE_LINK) {
        g_autofree gchar* url =
            g_key_file_get_string(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_URL, nullptr);
        if (!url) return fail(prefixed(kFailedToOpenPath, "the link entry holds no URL"));
        // An entry is a file anyone can drop on the desktop: its link obeys the same rule as one
        // the page hands over.
        if (auto refusal = link_refusal(url)) return fail(prefixed(kFailedToOpenPath, *refusal));
        return launch_default_for_uri(url, kFailedToOpenPath);
    }
    if (kind != G_KEY_FILE_DESKTOP_TYPE_APPLICATION)
        return fail(prefixed(kFailedToLaunchApp, "the entry does not describe an application"));
    return fail(prefixed(kFailedToLaunchApp, "the entry's program is missing or cannot be found"));
}

// The folders whose entries are the menu's applications: $XDG_DATA_HOME/applications (default
// ~/.local/share) and those of $XDG_DATA_DIRS (default /usr/local/share:/usr/share). Relative
// values are invalid and ignored. Read at each call, as the environment may change.
std::vector<std::filesystem::path> application_folders() {
    std::vector<std::filesystem::path> folders;
    const char* data_home = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (data_home && data_home[0] == '/')
        folders.push_back(std::filesystem::path(data_home) / "applications");
    else if (home && home[0] == '/')
        folders.push_back(std::filesystem::path(home) / ".local/share/applications");
    const char* data_dirs = std::getenv("XDG_DATA_DIRS");
    const std::string_view dirs = data_dirs && data_dirs[0] ? data_dirs : "/usr/local/share:/usr/share";
    for (std::size_t start = 0; start <= dirs.size();) {
        const auto end = std::min(dirs.find(':', start), dirs.size());
        const std::string_view dir = dirs.substr(start, end - start);
        if (dir.starts_with('/')) folders.push_back(std::filesystem::path(dir) / "applications");
        start = end + 1;
    }
    return folders;
}

// Whether desktops would launch this entry: one of the menu's applications, or, anywhere else
// (the Desktop, Downloads), a file the user has marked trusted: executable and the user's own.
// Anyone can put an entry in Downloads; its Exec line must not run because a search found it.
bool is_trusted_launcher(const char* path) {
    std::error_code error;
    const auto real = std::filesystem::canonical(path, error);
    if (error) return false;
    for (const auto& folder : application_folders()) {
        const auto real_folder = std::filesystem::weakly_canonical(folder, error);
        if (error) continue;
        const std::string prefix = real_folder.string() + "/";
        if (real.string().starts_with(prefix)) return true;
    }
    struct stat info {};
    if (::stat(real.c_str(), &info) != 0) return false;
    return info.st_uid == ::getuid() && (info.st_mode & S_IXUSR) != 0;
}

bool ask_file_manager(const char* method, const char* uri) {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) return false;
    const gchar* uris[] = {uri, nullptr};
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1", method,
        g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, nullptr, &error);
    return reply != nullptr;
}

}  // namespace

Status GioOpener::open_path(const std::string& path) {
    if (auto reason = unusable_text_reason(path, "path")) return fail(prefixed(kFailedToOpenPath, *reason));
    // Only the "uwp:" form of a store-app id is unmistakable; "!" is an ordinary file-name
    // character here, so such paths open like any other.
    if (path.starts_with(kStoreAppPrefix))
        return fail(prefixed(kFailedToLaunchApp, "store applications are not available on this system"));

    // An absolute file URI, so that a relative path or one beginning with "-" reaches the handler
    // as a file and never as an option.
    g_autoptr(GFile) item = g_file_new_for_path(path.c_str());
    if (std::string_view(path).ends_with(kDesktopEntrySuffix) &&
        g_file_query_file_type(item, G_FILE_QUERY_INFO_NONE, nullptr) == G_FILE_TYPE_REGULAR) {
        g_autofree gchar* absolute = g_file_get_path(item);
        if (!is_trusted_launcher(absolute))
            return fail(
                prefixed(kFailedToOpenPath, "this launcher file is not trusted (make it executable to allow it)"));
        return open_desktop_entry(absolute);
    }
    return launch_default_for(item, kFailedToOpenPath);
}

Status GioOpener::show_path_in_folder(const std::string& path) {
    if (auto reason = unusable_text_reason(path, "path")) return fail(*reason);
    if (path.starts_with(kStoreAppPrefix)) return open_path(path);

    g_autoptr(GFile) item = g_file_new_for_path(path.c_str());
    g_autoptr(GError) error = nullptr;
    g_autoptr(GFileInfo) info =
        g_file_query_info(item, G_FILE_ATTRIBUTE_STANDARD_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, &error);
    // Nothing can show a path that does not exist; say why instead of reporting success.
    if (!info) return fail(error->message);

    const bool is_folder = g_file_info_get_file_type(info) == G_FILE_TYPE_DIRECTORY;
    g_autofree gchar* uri = g_file_get_uri(item);
    if (ask_file_manager(is_folder ? "ShowFolders" : "ShowItems", uri)) return ok_status();

    // No file manager answered: the folder alone still gets the user to the item.
    g_autoptr(GFile) folder = is_folder ? G_FILE(g_object_ref(item)) : g_file_get_parent(item);
    return launch_default_for(folder, "");
}

Status GioOpener::open_url(const std::string& url) {
    if (auto reason = unusable_text_reason(url, "link")) return fail(prefixed(kFailedToOpenLink, *reason));
    // Text without a scheme would be taken for a file name, and a "file:" or "javascript:" link
    // would reach a file's type handler or a script runner: none of them is a browser's job.
    if (auto refusal = link_refusal(url)) return fail(prefixed(kFailedToOpenLink, *refusal));
    return launch_default_for_uri(url.c_str(), kFailedToOpenLink);
}

}  // namespace zoralt
