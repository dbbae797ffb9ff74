// A shortcut in the forms a desktop takes it: the trigger text of the desktop portal's global
// shortcuts, and the accelerator text of GTK (GNOME's own keybindings).
#pragma once

#include <string>
#include <string_view>

#include "model/shortcut_text.h"

namespace zoralt {

/// The key's keysym name as xkbcommon and Xlib know it, without the XKB_KEY_/XK_ prefix
/// ("a", "space", "Return", "KP_Add", "XF86AudioMute").
std::string_view keysym_name(Key key);

/// The portal's trigger text: modifiers CTRL, ALT, SHIFT, LOGO in that order, then the keysym
/// name, joined by "+" ("ALT+space", "CTRL+SHIFT+a").
std::string portal_trigger(const Shortcut& shortcut);

/// GTK's accelerator text: "<Control><Alt><Shift><Super>" as needed, then the keysym name
/// ("<Alt>space").
std::string gtk_accelerator(const Shortcut& shortcut);

}  // namespace zoralt
