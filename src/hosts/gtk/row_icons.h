// The images beside the result rows: an application's icon and the icon of a file's or folder's
// content type, taken from the user's icon theme and served to the page from zoralt://icon/.
#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

struct _GtkIconTheme;

namespace zoralt {

/// Where the page asks for row images.
inline constexpr std::string_view kRowIconOrigin = "zoralt://icon/";

/// What the page asks an image for: "zoralt://icon/<kind>?path=<percent-encoded path>".
struct RowIconRequest {
    enum class Kind { Application, File, Folder };
    Kind kind;
    std::string path;
};

/// The request an address makes, or nothing when it is not one (another host, an unknown kind,
/// no path, a path that is not absolute).
std::optional<RowIconRequest> parse_row_icon_address(std::string_view address);

/// A theme image: a PNG or SVG file's bytes and their MIME type.
struct RowIcon {
    std::shared_ptr<GBytes> bytes;
    std::string content_type;
};

/// Finds the theme image for a row. The request's path only names what the image is for: an
/// application's desktop entry (read for its Icon key) or a file or folder (its name alone gives
/// the content type; nothing is opened). The bytes served always come from a PNG or SVG file
/// inside one of the theme's folders (its search path): an entry whose Icon names a file
/// elsewhere gets nothing, so no request can read any other file.
/// Main thread only (the icon theme is GTK's); answers are kept, bounded in count and bytes,
/// and forgotten when the theme changes.
class RowIcons {
public:
    /// `theme` is referenced for the object's life; `size` is the image's size in layout pixels.
    RowIcons(_GtkIconTheme* theme, int size);
    ~RowIcons();
    RowIcons(const RowIcons&) = delete;
    RowIcons& operator=(const RowIcons&) = delete;

    /// The image for `request` at `scale` device pixels per layout pixel; nothing when the theme
    /// has none (the page then keeps its emoji).
    std::optional<RowIcon> find(const RowIconRequest& request, int scale);

private:
    std::optional<RowIcon> look_up(GIcon* icon, int scale) const;
    void forget();
    void keep(std::string key, const std::optional<RowIcon>& icon);

    _GtkIconTheme* m_theme;
    int m_size;
    gulong m_changed_handler = 0;
    std::unordered_map<std::string, std::optional<RowIcon>> m_found;
    std::size_t m_found_bytes = 0;
};

}  // namespace zoralt
