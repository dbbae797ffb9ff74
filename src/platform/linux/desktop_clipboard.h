// Which clipboard the desktop session gives the launcher.
#pragma once

#include <memory>

#include "platform/clipboard.h"

namespace zoralt {

/// Under a Wayland session whose compositor offers a data-control protocol (sway, KDE, Hyprland),
/// the Wayland clipboard, watched natively; otherwise the X11 one (through XWayland under GNOME,
/// which lets X11 programs see copies only while an X11 window has focus). Nothing when neither
/// can be opened. Images are turned into pixels by `decode_image`.
std::shared_ptr<Clipboard> open_desktop_clipboard(ClipboardImageDecoder decode_image);

}  // namespace zoralt
