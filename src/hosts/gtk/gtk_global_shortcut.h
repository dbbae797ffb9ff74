// The global shortcut of the desktop launcher: the X11 grab on the GTK display (or on a connection
// of its own beside a Wayland one), and the delivery of its presses to the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/global_shortcut.h"

namespace zoralt {

class X11GlobalShortcut;

/// Tells a fresh press of the shortcut from the presses X repeats while the key is held.
/// Pure: fed with the server's timestamps (milliseconds).
class KeyRepeatFilter {
public:
    /// Whether this press should act. A press while the key is held is a repeat; but if no press
    /// came for a while the release was lost (a grab taken away), so the press acts again.
    bool press(std::uint64_t time_ms);
    void release() { m_held = false; }
    void reset() { m_held = false; }

private:
    static constexpr std::uint64_t kLostReleaseMs = 1000;
    bool m_held = false;
    std::uint64_t m_last_press_ms = 0;
};

class GtkGlobalShortcut : public GlobalShortcut {
public:
    /// Installed before the toolkit starts: until attach_display(), every registration fails
    /// with the no-display error. `way` is what status() reports: Grab in an X11 session,
    /// GrabX11Only in a Wayland session that offers no other way.
    explicit GtkGlobalShortcut(ShortcutStatus::Way way = ShortcutStatus::Way::Grab);
    ~GtkGlobalShortcut() override;
    GtkGlobalShortcut(const GtkGlobalShortcut&) = delete;
    GtkGlobalShortcut& operator=(const GtkGlobalShortcut&) = delete;

    /// Binds the facility to the toolkit's X display (after gtk_init), or with the toolkit on a
    /// Wayland display to a connection of its own to the session's X server, and starts watching
    /// the root window for the shortcut's key events. `on_press` runs on the main thread, once per
    /// press; holding the key down and releasing it call nothing. `on_keymap_followed` runs once
    /// the grab has followed a change of the keyboard map.
    void attach_display(std::function<void()> on_press, std::function<void()> on_keymap_followed = {});

    Status register_shortcut(const Shortcut& shortcut) override;
    void unregister_all() override;
    ShortcutStatus status() const override { return {.way = m_way, .trigger = {}, .problem = {}}; }

private:
    struct Watch;

    ShortcutStatus::Way m_way;
    std::unique_ptr<X11GlobalShortcut> m_x11;
    std::unique_ptr<Watch> m_watch;
};

}  // namespace zoralt
