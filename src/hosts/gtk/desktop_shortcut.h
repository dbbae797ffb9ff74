// The launcher's global shortcut, taken the way this session allows: the X11 grab, the desktop
// portal, or GNOME's own keybinding.
#pragma once

#include <functional>
#include <memory>

#include "platform/global_shortcut.h"

namespace zoralt {

struct DesktopShortcut {
    /// The facility handed to the backend.
    std::unique_ptr<GlobalShortcut> facility;
    /// Once the toolkit runs: `toggle` is what a press does; `on_keymap_followed` runs when the
    /// X11 grab has followed a change of the keyboard map.
    std::function<void(std::function<void()> toggle, std::function<void()> on_keymap_followed)> attach;
};

/// Chooses the way from the session and what it offers (asking the portal blocks for a
/// second at most). Main thread, before the toolkit starts.
DesktopShortcut choose_desktop_shortcut();

}  // namespace zoralt
