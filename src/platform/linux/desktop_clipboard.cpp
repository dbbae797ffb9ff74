#include "platform/linux/desktop_clipboard.h"

#include <cstdlib>

#include "platform/linux/wayland_clipboard.h"
#include "platform/linux/x11_clipboard.h"

namespace zoralt {

std::shared_ptr<Clipboard> open_desktop_clipboard(ClipboardImageDecoder decode_image) {
    // Only a session that names its Wayland display is taken for one: the library would otherwise
    // try wayland-0 in an X11 session too.
    const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
    if (wayland_display && *wayland_display)
        if (auto wayland = WaylandClipboard::open(nullptr, decode_image)) return wayland;
    return X11Clipboard::open(nullptr, std::move(decode_image));
}

}  // namespace zoralt
