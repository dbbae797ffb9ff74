// The system-wide keyboard shortcut facility.
#pragma once

#include <string>
#include <string_view>

#include "model/shortcut_text.h"
#include "support/result.h"

namespace zoralt {

/// How the shortcut reaches the program, for the settings view to tell the user.
struct ShortcutStatus {
    enum class Way {
        Grab,             // the program takes the key itself (an X11 grab, a Windows hotkey)
        Portal,           // the desktop portal's global shortcuts
        GnomeKeybinding,  // a custom keybinding of GNOME that runs the companion
        GrabX11Only,      // a Wayland desktop that offers no way: the X11 grab, seen only by X11 windows
    };
    Way way = Way::Grab;
    /// The trigger in force as the desktop describes it (the portal may let the user choose
    /// another one); empty while it is not known.
    std::string trigger;
    /// Why the shortcut is not in force now (the desktop refused it, the request failed); empty
    /// when nothing went wrong.
    std::string problem;
};

/// The status's way as the page names it: "grab", "portal", "gnome_keybinding", "grab_x11_only".
inline std::string_view way_name(ShortcutStatus::Way way) {
    switch (way) {
        case ShortcutStatus::Way::Grab: return "grab";
        case ShortcutStatus::Way::Portal: return "portal";
        case ShortcutStatus::Way::GnomeKeybinding: return "gnome_keybinding";
        case ShortcutStatus::Way::GrabX11Only: return "grab_x11_only";
    }
    return "grab";
}

class GlobalShortcut {
public:
    virtual ~GlobalShortcut() = default;

    /// Takes `shortcut` system-wide. Called on the main thread. Error texts:
    /// "HotKey already registered: " + a rendering of the combination when another program holds
    /// it; "Unable to register hotkey: Unknown VKCode for " + the key name when the keyboard has
    /// no such key; otherwise the system's description.
    virtual Status register_shortcut(const Shortcut& shortcut) = 0;

    /// Releases every shortcut this facility holds. Failures are ignored.
    virtual void unregister_all() = 0;

    /// How the shortcut is taken now. Main thread.
    virtual ShortcutStatus status() const { return {}; }
};

}  // namespace zoralt
