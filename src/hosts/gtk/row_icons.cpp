#include "hosts/gtk/row_icons.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <vector>

#include "platform/linux/desktop_catalogue.h"
#include "platform/linux/small_file.h"

namespace zoralt {
namespace {

constexpr const char* kFolderType = "inode/directory";
// Theme images are a few KiB; an SVG of an elaborate icon reaches a few hundred.
constexpr std::size_t kMaxImageBytes = 1024 * 1024;
// The rows of a few dozen queries; past either bound the kept answers start over.
constexpr std::size_t kMaxKept = 256;
constexpr std::size_t kMaxKeptBytes = 4 * 1024 * 1024;

std::optional<RowIconRequest::Kind> kind_named(std::string_view name) {
    if (name == "/application") return RowIconRequest::Kind::Application;
    if (name == "/file") return RowIconRequest::Kind::File;
    if (name == "/folder") return RowIconRequest::Kind::Folder;
    return std::nullopt;
}

// The image types the web view shows, by the extension of the file that holds them. Icon themes
// also ship XPM, which it cannot decode.
std::optional<std::string> image_type(std::string_view file) {
    if (file.ends_with(".png")) return "image/png";
    if (file.ends_with(".svg")) return "image/svg+xml";
    return std::nullopt;
}

std::string real_path(const char* path) {
    char* resolved = ::realpath(path, nullptr);
    if (resolved == nullptr) return {};
    std::string result(resolved);
    std::free(resolved);
    return result;
}

// Whether `file`, its links resolved, lies inside one of the theme's folders.
bool inside_theme_folders(GtkIconTheme* theme, const std::string& file) {
    gchar** folders = nullptr;
    gint count = 0;
    gtk_icon_theme_get_search_path(theme, &folders, &count);
    bool inside = false;
    for (gint i = 0; i < count && !inside; ++i) {
        const std::string folder = real_path(folders[i]);
        inside =
            !folder.empty() && file.size() > folder.size() && file.starts_with(folder) && file[folder.size()] == '/';
    }
    g_strfreev(folders);
    return inside;
}

// The icon a request stands for: an entry's Icon key, or the icon of the content type that the
// name alone suggests.
GIcon* icon_for(const RowIconRequest& request) {
    switch (request.kind) {
        case RowIconRequest::Kind::Application: {
            const auto icon = desktop_entry_icon(request.path);
            return icon ? g_icon_new_for_string(icon->c_str(), nullptr) : nullptr;
        }
        case RowIconRequest::Kind::Folder: return g_content_type_get_icon(kFolderType);
        case RowIconRequest::Kind::File: {
            g_autofree char* name = g_path_get_basename(request.path.c_str());
            g_autofree char* type = g_content_type_guess(name, nullptr, 0, nullptr);
            return g_content_type_get_icon(type);
        }
    }
    return nullptr;
}

}  // namespace

std::optional<RowIconRequest> parse_row_icon_address(std::string_view address) {
    if (!address.starts_with(kRowIconOrigin)) return std::nullopt;
    const std::string text(address);
    g_autoptr(GUri) uri = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (uri == nullptr || g_uri_get_query(uri) == nullptr) return std::nullopt;
    const auto kind = kind_named(g_uri_get_path(uri));
    if (!kind) return std::nullopt;
    g_autoptr(GHashTable) params = g_uri_parse_params(g_uri_get_query(uri), -1, "&", G_URI_PARAMS_NONE, nullptr);
    const char* path = params ? static_cast<const char*>(g_hash_table_lookup(params, "path")) : nullptr;
    if (path == nullptr || path[0] != '/') return std::nullopt;
    return RowIconRequest{*kind, path};
}

RowIcons::RowIcons(GtkIconTheme* theme, int size) : m_theme(GTK_ICON_THEME(g_object_ref(theme))), m_size(size) {
    m_changed_handler = g_signal_connect_swapped(
        m_theme, "changed", G_CALLBACK(+[](gpointer self) { static_cast<RowIcons*>(self)->forget(); }), this);
}

RowIcons::~RowIcons() {
    g_signal_handler_disconnect(m_theme, m_changed_handler);
    g_object_unref(m_theme);
}

std::optional<RowIcon> RowIcons::find(const RowIconRequest& request, int scale) {
    g_autoptr(GIcon) icon = icon_for(request);
    if (icon == nullptr) return std::nullopt;
    g_autofree char* name = g_icon_to_string(icon);
    if (name == nullptr) return std::nullopt;
    std::string key = std::string(name) + '\n' + std::to_string(m_size) + '@' + std::to_string(scale);
    if (const auto kept = m_found.find(key); kept != m_found.end()) return kept->second;
    auto image = look_up(icon, scale);
    keep(std::move(key), image);
    return image;
}

std::optional<RowIcon> RowIcons::look_up(GIcon* icon, int scale) const {
    g_autoptr(GtkIconInfo) info =
        gtk_icon_theme_lookup_by_gicon_for_scale(m_theme, icon, m_size, scale, static_cast<GtkIconLookupFlags>(0));
    const char* file_name = info ? gtk_icon_info_get_filename(info) : nullptr;
    if (file_name == nullptr) return std::nullopt;
    // A theme's own lookups stay in its folders, but an entry's Icon may name any file, and GTK
    // answers such an icon with that file: only an image inside the theme's folders is served.
    const std::string file = real_path(file_name);
    const auto type = image_type(file);
    if (!type || !inside_theme_folders(m_theme, file)) return std::nullopt;
    auto bytes = read_small_regular_file(file, kMaxImageBytes);
    if (!bytes) return std::nullopt;
    auto* text = new std::string(std::move(*bytes));
    GBytes* data = g_bytes_new_with_free_func(
        text->data(), text->size(), [](gpointer held) { delete static_cast<std::string*>(held); }, text);
    return RowIcon{std::shared_ptr<GBytes>(data, &g_bytes_unref), *type};
}

void RowIcons::keep(std::string key, const std::optional<RowIcon>& icon) {
    const std::size_t size = icon ? g_bytes_get_size(icon->bytes.get()) : 0;
    if (m_found.size() >= kMaxKept || m_found_bytes + size > kMaxKeptBytes) forget();
    m_found.emplace(std::move(key), icon);
    m_found_bytes += size;
}

void RowIcons::forget() {
    m_found.clear();
    m_found_bytes = 0;
}

}  // namespace zoralt
