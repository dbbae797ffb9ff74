// The global shortcut on X11: a passive key grab on the root window.
#pragma once

#include <memory>
#include <optional>

#include "platform/global_shortcut.h"

struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's own name for Display

namespace zoralt {

class X11GlobalShortcut : public GlobalShortcut {
public:
    /// Grabs on a display the caller owns (the launcher's GTK display); it must outlive this
    /// object. A null display makes every registration fail with the no-display error.
    explicit X11GlobalShortcut(_XDisplay* display);

    /// Opens its own connection (from DISPLAY) at the first registration and closes it on
    /// destruction. Without a reachable display every registration fails with the no-display error.
    static std::unique_ptr<X11GlobalShortcut> with_own_connection();

    /// Releases the grab; closes the connection if this object opened it.
    ~X11GlobalShortcut() override;
    X11GlobalShortcut(const X11GlobalShortcut&) = delete;
    X11GlobalShortcut& operator=(const X11GlobalShortcut&) = delete;

    /// Grabs the combination with and without Caps Lock and Num Lock. Holds at most one
    /// combination: a shortcut held before is released first. Round-trips to the server, so
    /// "HotKey already registered: ..." is answered at once when another client holds any of the
    /// variants (and none of them is kept). Main thread of the display's user only.
    Status register_shortcut(const Shortcut& shortcut) override;

    /// Releases the grab, if any, and waits until the server has seen it.
    void unregister_all() override;

    /// The keyboard map changed (another layout, a new keyboard): the grab moves to the key code
    /// that now carries the shortcut's key, and stays untouched while the key keeps its code. The
    /// same answers as register_shortcut(); after a failure nothing is grabbed. Nothing to do
    /// without a shortcut. Main thread.
    Status follow_keymap();

    /// The combination currently grabbed.
    std::optional<Shortcut> registered() const;

    /// Whether a KeyPress with this state and keycode is the grabbed combination; Caps Lock, Num
    /// Lock, pointer buttons and the keyboard group in `x_state` are ignored. Pure.
    bool matches(unsigned x_state, unsigned keycode) const;

private:
    X11GlobalShortcut(_XDisplay* display, bool own_connection);
    void release_grabs();

    _XDisplay* m_display = nullptr;
    bool m_own_connection = false;
    std::optional<Shortcut> m_registered;
    unsigned m_keycode = 0;
    unsigned m_x_modifiers = 0;
};

}  // namespace zoralt
