/*
 * Picks how the global shortcut is taken, from environment variables alone. read_session_kind
 * turns WAYLAND_DISPLAY, XDG_SESSION_TYPE and XDG_CURRENT_DESKTOP into a SessionKind.
 * choose_shortcut_way then tries the ways in a fixed order and calls each probe only when that way
 * is next.
 */
#include "platform/linux/shortcut_way.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace zoralt {
namespace {

// An unset variable reads as empty, so unset and set-but-empty behave alike.
std::string_view variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// XDG_CURRENT_DESKTOP is a colon-separated list. For "ubuntu:GNOME" the second item matches. A
// whole item must match, so "GNOME-Classic" does not.
bool names_gnome(std::string_view desktops) {
    while (!desktops.empty()) {
        const auto end = desktops.find(':');
        const std::string_view desktop = desktops.substr(0, end);
        // Desktop names are compared without regard to case.
        if (std::ranges::equal(desktop, std::string_view("gnome"),
                               [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
            return true;
        if (end == std::string_view::npos) break;
        desktops.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

SessionKind read_session_kind() {
    return {.wayland = !variable("WAYLAND_DISPLAY").empty() || variable("XDG_SESSION_TYPE") == "wayland",
            .gnome = names_gnome(variable("XDG_CURRENT_DESKTOP"))};
}

ShortcutStatus::Way choose_shortcut_way(const SessionKind& session, const std::function<bool()>& portal_offers,
                                        const std::function<bool()>& gnome_keybinding_available) {
    using enum ShortcutStatus::Way;
    // An X11 session returns before either probe runs.
    if (!session.wayland) return Grab;
    if (portal_offers()) return Portal;
    if (session.gnome && gnome_keybinding_available()) return GnomeKeybinding;
    return GrabX11Only;
}

}  // namespace zoralt
