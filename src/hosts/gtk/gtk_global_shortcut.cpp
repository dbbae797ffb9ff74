#include "hosts/gtk/gtk_global_shortcut.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
// Xlib defines Status as a macro for int, which would hide zoralt::Status below.
#undef Status

#include <iostream>

#include "platform/linux/x11_global_shortcut.h"

namespace zoralt {

bool KeyRepeatFilter::press(std::uint64_t time_ms) {
    const bool repeat = m_held && time_ms - m_last_press_ms < kLostReleaseMs;
    m_held = true;
    m_last_press_ms = time_ms;
    return !repeat;
}

struct GtkGlobalShortcut::Watch {
    X11GlobalShortcut* shortcut = nullptr;
    std::function<void()> on_press;
    std::function<void()> on_keymap_followed;
    KeyRepeatFilter repeats;
    unsigned held_keycode = 0;
    GdkWindow* root = nullptr;

    // The grab sends the shortcut's key events to the root window, where GDK has no widget to
    // give them to; a filter sees them first.
    static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer data) {
        auto* watch = static_cast<Watch*>(data);
        const auto* event = static_cast<XEvent*>(native);
        if (event->type == KeyPress) {
            if (!watch->shortcut->matches(event->xkey.state, event->xkey.keycode)) return GDK_FILTER_CONTINUE;
            watch->held_keycode = event->xkey.keycode;
            if (watch->repeats.press(event->xkey.time) && watch->on_press) watch->on_press();
            return GDK_FILTER_REMOVE;
        }
        if (event->type == KeyRelease && event->xkey.keycode == watch->held_keycode && watch->held_keycode != 0) {
            watch->repeats.release();
            return GDK_FILTER_REMOVE;
        }
        return GDK_FILTER_CONTINUE;
    }

    // Another layout or keyboard: the grab moves to the key code that carries the key now.
    static void keys_changed(GdkKeymap*, gpointer data) {
        auto* watch = static_cast<Watch*>(data);
        watch->repeats.reset();
        watch->held_keycode = 0;
        if (auto followed = watch->shortcut->follow_keymap(); !followed)
            std::cerr << "The shortcut was lost with the keyboard map's change: " << followed.error() << std::endl;
        if (watch->on_keymap_followed) watch->on_keymap_followed();
    }
};

GtkGlobalShortcut::GtkGlobalShortcut(ShortcutStatus::Way way) : m_way(way) {}

GtkGlobalShortcut::~GtkGlobalShortcut() {
    if (!m_watch) return;
    if (m_watch->root) gdk_window_remove_filter(m_watch->root, &Watch::filter, m_watch.get());
    if (GdkDisplay* display = gdk_display_get_default())
        g_signal_handlers_disconnect_by_data(gdk_keymap_get_for_display(display), m_watch.get());
}

void GtkGlobalShortcut::attach_display(std::function<void()> on_press, std::function<void()> on_keymap_followed) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display) || m_x11) return;
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    // Held keys then repeat as presses alone, without a release between them.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(xdisplay, True, &supported);

    m_x11 = std::make_unique<X11GlobalShortcut>(xdisplay);
    m_watch = std::make_unique<Watch>();
    m_watch->shortcut = m_x11.get();
    m_watch->on_press = std::move(on_press);
    m_watch->on_keymap_followed = std::move(on_keymap_followed);
    m_watch->root = gdk_get_default_root_window();
    gdk_window_add_filter(m_watch->root, &Watch::filter, m_watch.get());
    g_signal_connect(gdk_keymap_get_for_display(display), "keys-changed", G_CALLBACK(&Watch::keys_changed),
                     m_watch.get());
}

Status GtkGlobalShortcut::register_shortcut(const Shortcut& shortcut) {
    if (!m_x11) return fail("Unable to register hotkey: no X display is available");
    m_watch->repeats.reset();
    m_watch->held_keycode = 0;
    return m_x11->register_shortcut(shortcut);
}

void GtkGlobalShortcut::unregister_all() {
    if (m_x11) m_x11->unregister_all();
}

}  // namespace zoralt
