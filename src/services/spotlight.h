// Showing, hiding and toggling the launcher window, and the rule that hides it on blur.
#pragma once

#include "platform/spotlight_window.h"
#include "services/event_hub.h"
#include "services/settings.h"

namespace zoralt {

class Spotlight {
public:
    /// `window` may be null (no window, as in the command-line companion): every operation is
    /// then a no-op. All operations run on the main thread.
    Spotlight(SpotlightWindow* window, EventHub& events, const Settings& settings)
        : m_window(window), m_events(events), m_settings(settings) {}

    void attach_window(SpotlightWindow* window) { m_window = window; }

    /// Show, restore, focus, centre, then "spotlight-opened".
    void show();
    void hide();
    /// Hides when visible and focused (a question that cannot be answered counts as no), else
    /// shows; a window already visible is raised above all others for the focus, and hidden if
    /// the desktop refuses it.
    void toggle();
    /// A second start of the program: like show(), without re-centring.
    void reveal_for_second_start();
    /// The first showing at start-up: show and focus, no centring, no event.
    void show_at_start();
    /// The window lost the keyboard focus: hide it when the settings say so (read anew).
    void on_focus_lost();

private:
    SpotlightWindow* m_window;
    EventHub& m_events;
    const Settings& m_settings;
};

}  // namespace zoralt
