// Which way this session lets the launcher take its global shortcut.
#pragma once

#include <functional>

#include "platform/global_shortcut.h"

namespace zoralt {

/// What the environment says about the desktop session.
struct SessionKind {
    bool wayland = false;  // WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland
    bool gnome = false;    // XDG_CURRENT_DESKTOP names GNOME
};

/// Read from this process's environment.
SessionKind read_session_kind();

/// An X11 session: the X11 grab. A Wayland session: the portal's global shortcuts if it offers them;
/// else GNOME's own keybinding on GNOME when its schemas are installed; else the X11 grab, which
/// sees keys only while an X11 window has focus (GrabX11Only). Each probe runs only when the
/// choice gets to it.
ShortcutStatus::Way choose_shortcut_way(const SessionKind& session, const std::function<bool()>& portal_offers,
                                        const std::function<bool()>& gnome_keybinding_available);

}  // namespace zoralt
