#include "hosts/gtk/gtk_global_shortcut.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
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
    // With GTK on a Wayland display, the grab is taken on a connection of its own to the
    // session's X server (XWayland), read here.
    Display* own_display = nullptr;
    guint own_source = 0;

    // Whether the event was the shortcut's key going down or up.
    bool handle_key(const XEvent& event) {
        if (event.type == KeyPress) {
            if (!shortcut->matches(event.xkey.state, event.xkey.keycode)) return false;
            held_keycode = event.xkey.keycode;
            if (repeats.press(event.xkey.time) && on_press) on_press();
            return true;
        }
        if (event.type == KeyRelease && event.xkey.keycode == held_keycode && held_keycode != 0) {
            repeats.release();
            return true;
        }
        return false;
    }

    // The grab sends the shortcut's key events to the root window, where GDK has no widget to
    // give them to; a filter sees them first.
    static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer data) {
        auto* watch = static_cast<Watch*>(data);
        return watch->handle_key(*static_cast<XEvent*>(native)) ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
    }

    // Everything queued on the own connection, also what earlier requests read in with their replies.
    void read_own_connection() {
        while (XPending(own_display) > 0) {
            XEvent event;
            XNextEvent(own_display, &event);
            // Following the map reads the new one (X11GlobalShortcut::follow_keymap()).
            if (event.type == MappingNotify && event.xmapping.request != MappingPointer) {
                follow_keymap();
            } else {
                handle_key(event);
            }
        }
    }
    static gboolean own_connection_readable(gint, GIOCondition, gpointer data) {
        static_cast<Watch*>(data)->read_own_connection();
        return G_SOURCE_CONTINUE;
    }

    // Another layout or keyboard: the grab moves to the key code that carries the key now.
    static void keys_changed(GdkKeymap*, gpointer data) { static_cast<Watch*>(data)->follow_keymap(); }
    void follow_keymap() {
        repeats.reset();
        held_keycode = 0;
        if (auto followed = shortcut->follow_keymap(); !followed)
            std::cerr << "The shortcut was lost with the keyboard map's change: " << followed.error() << std::endl;
        if (on_keymap_followed) on_keymap_followed();
    }
};

GtkGlobalShortcut::GtkGlobalShortcut(ShortcutStatus::Way way) : m_way(way) {}

GtkGlobalShortcut::~GtkGlobalShortcut() {
    if (!m_watch) return;
    if (m_watch->root) gdk_window_remove_filter(m_watch->root, &Watch::filter, m_watch.get());
    if (GdkDisplay* display = gdk_display_get_default())
        g_signal_handlers_disconnect_by_data(gdk_keymap_get_for_display(display), m_watch.get());
    if (m_watch->own_source) g_source_remove(m_watch->own_source);
    m_x11.reset();
    if (m_watch->own_display) XCloseDisplay(m_watch->own_display);
}

void GtkGlobalShortcut::attach_display(std::function<void()> on_press, std::function<void()> on_keymap_followed) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display || m_x11) return;
    const bool gtk_on_x11 = GDK_IS_X11_DISPLAY(display);
    Display* xdisplay = gtk_on_x11 ? gdk_x11_display_get_xdisplay(display) : XOpenDisplay(nullptr);
    if (!xdisplay) return;
    // Held keys then repeat as presses alone, without a release between them.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(xdisplay, True, &supported);

    m_x11 = std::make_unique<X11GlobalShortcut>(xdisplay);
    m_watch = std::make_unique<Watch>();
    m_watch->shortcut = m_x11.get();
    m_watch->on_press = std::move(on_press);
    m_watch->on_keymap_followed = std::move(on_keymap_followed);
    if (!gtk_on_x11) {
        m_watch->own_display = xdisplay;
        m_watch->own_source =
            g_unix_fd_add(ConnectionNumber(xdisplay), G_IO_IN, &Watch::own_connection_readable, m_watch.get());
        return;
    }
    m_watch->root = gdk_get_default_root_window();
    gdk_window_add_filter(m_watch->root, &Watch::filter, m_watch.get());
    g_signal_connect(gdk_keymap_get_for_display(display), "keys-changed", G_CALLBACK(&Watch::keys_changed),
                     m_watch.get());
}

Status GtkGlobalShortcut::register_shortcut(const Shortcut& shortcut) {
    if (!m_x11) return fail("Unable to register hotkey: no X display is available");
    m_watch->repeats.reset();
    m_watch->held_keycode = 0;
    auto registered = m_x11->register_shortcut(shortcut);
    if (m_watch->own_display) m_watch->read_own_connection();
    return registered;
}

void GtkGlobalShortcut::unregister_all() {
    if (!m_x11) return;
    m_x11->unregister_all();
    if (m_watch->own_display) m_watch->read_own_connection();
}

}  // namespace zoralt
