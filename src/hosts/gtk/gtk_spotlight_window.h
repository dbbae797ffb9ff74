// The launcher's one window on the GTK desktop: a frameless, transparent, always-on-top panel.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/spotlight_window.h"

struct _GtkWidget;

namespace zoralt {

class GtkSpotlightWindow : public SpotlightWindow {
public:
    /// 680 x 450 logical pixels, undecorated, RGBA, keep-above, out of the taskbar and pager,
    /// titled "Zoralt"; created hidden and centred. On a Wayland display whose compositor offers
    /// layers it is an overlay layer instead (above fullscreen windows too), which the compositor
    /// centres and gives the keyboard on request. Needs the toolkit started; main thread only.
    GtkSpotlightWindow();
    ~GtkSpotlightWindow() override;
    GtkSpotlightWindow(const GtkSpotlightWindow&) = delete;
    GtkSpotlightWindow& operator=(const GtkSpotlightWindow&) = delete;

    /// The toplevel, to put the page into. Owned by this object.
    _GtkWidget* widget() const;

    /// Called on the main thread when the keyboard focus has really left the window: focus
    /// changes caused by keyboard grabs (the shortcut's own among them) are ignored, and the
    /// focus burst that mapping can cause is settled before the focus is looked at. A layer has
    /// lost it whenever the keyboard left, even if the compositor hands it straight back.
    void on_focus_lost(std::function<void()> handler);

    /// Called on the main thread each time the window gets the keyboard focus.
    void on_focus_gained(std::function<void()> handler);

    /// Called on the main thread when a raise_and_focus() request is decided: whether the focus came.
    void on_focus_request_answered(std::function<void(bool granted)> handler);

    /// Called when the system closes the window (Alt+F4, the window manager's close).
    void on_closed(std::function<void()> handler);

    void show() override;
    void restore() override;
    void focus() override;
    void centre() override;
    void hide() override;
    /// Also raises the window in the stack; the focus counts as refused when it has not come
    /// within 400 ms.
    void raise_and_focus(const std::function<void()>& refused) override;
    std::optional<bool> is_visible() const override;
    /// Whether the X input focus is on the window or inside it. Unlike GTK's own notion of an
    /// active window this stays true while a keyboard grab (the shortcut's) is active.
    std::optional<bool> has_focus() const override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace zoralt
