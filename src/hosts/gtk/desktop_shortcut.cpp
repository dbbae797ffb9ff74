#include "hosts/gtk/desktop_shortcut.h"

#include <gio/gio.h>

#include <chrono>
#include <iostream>

#include "hosts/gtk/gtk_global_shortcut.h"
#include "model/package_info.h"
#include "platform/linux/gnome_keybinding.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/portal_global_shortcut.h"
#include "platform/linux/program_location.h"
#include "platform/linux/shortcut_way.h"

namespace zoralt {
namespace {

// Enough for the bus to start the portal; short enough not to hold up the start visibly.
constexpr std::chrono::milliseconds kPortalProbeTimeout{1000};

DesktopShortcut x11_grab(ShortcutStatus::Way way) {
    auto grab = std::make_unique<GtkGlobalShortcut>(way);
    GtkGlobalShortcut* facility = grab.get();
    return {std::move(grab), [facility](std::function<void()> toggle, std::function<void()> followed) {
                facility->attach_display(std::move(toggle), std::move(followed));
            }};
}

}  // namespace

DesktopShortcut choose_desktop_shortcut() {
    GDBusConnection* bus = nullptr;
    const auto portal_offers = [&bus] {
        GError* error = nullptr;
        bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!bus) {
            std::cerr << "No session bus for the desktop portal: " << error->message << std::endl;
            g_error_free(error);
            return false;
        }
        // Newer portals ask a program started outside the desktop's own units who it is, by the
        // name of its desktop entry, before anything else.
        if (auto registered = PortalGlobalShortcut::register_app(bus, kPackage.identifier, kPortalProbeTimeout);
            !registered)
            std::cerr << "The desktop portal did not take Zoralt's application id: " << registered.error() << std::endl;
        const auto version = PortalGlobalShortcut::probe(bus, kPortalProbeTimeout);
        if (!version) std::cerr << "The desktop portal offers no global shortcuts: " << version.error() << std::endl;
        return version.ok();
    };
    const ShortcutStatus::Way way =
        choose_shortcut_way(read_session_kind(), portal_offers, [] { return GnomeKeybinding::available(); });
    DesktopShortcut chosen;
    switch (way) {
        case ShortcutStatus::Way::Portal: {
            auto portal = std::make_unique<PortalGlobalShortcut>(bus);
            PortalGlobalShortcut* facility = portal.get();
            chosen = {std::move(portal), [facility](std::function<void()> toggle, std::function<void()>) {
                          facility->on_activated(std::move(toggle));
                      }};
            break;
        }
        case ShortcutStatus::Way::GnomeKeybinding: {
            // The desktop runs the companion, which hands the toggle to this launcher, at every
            // press from then on: like the autostart entry, only a companion that no other user
            // can replace is bound.
            const auto companion = companion_executable();
            if (auto location = check_program_location(companion); !location) {
                std::cerr << "Zoralt leaves GNOME's keybindings alone: " << location.error() << std::endl;
                chosen = x11_grab(ShortcutStatus::Way::GrabX11Only);
                break;
            }
            chosen = {std::make_unique<GnomeKeybinding>(toggle_command(companion)),
                      [](std::function<void()>, std::function<void()>) {}};
            break;
        }
        case ShortcutStatus::Way::Grab:
        case ShortcutStatus::Way::GrabX11Only: chosen = x11_grab(way); break;
    }
    if (bus) g_object_unref(bus);
    return chosen;
}

}  // namespace zoralt
