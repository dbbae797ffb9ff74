// The steps the launcher's one window can take. The order in which they are combined (show,
// toggle, the blur rule) is the program's own logic and lives in services/spotlight.h.
#pragma once

#include <functional>
#include <optional>

namespace zoralt {

class SpotlightWindow {
public:
    virtual ~SpotlightWindow() = default;

    // Each step is called on the main thread; its failure is skipped silently.
    virtual void show() = 0;
    virtual void restore() = 0;
    virtual void focus() = 0;
    /// Centres the frame on the work area of the monitor nearest to the window's position.
    virtual void centre() = 0;
    virtual void hide() = 0;

    /// Raises the window above every other one, fullscreen windows included, and asks for the
    /// keyboard focus, for a window already shown. `refused` runs later, on the main thread, if
    /// the window still has no focus after a short while (desktops may ignore such a request);
    /// it never runs once the window is hidden. The default asks like focus() and never reports.
    virtual void raise_and_focus(const std::function<void()>& /*refused*/) { focus(); }

    /// Nothing when the question cannot be answered.
    virtual std::optional<bool> is_visible() const = 0;
    virtual std::optional<bool> has_focus() const = 0;
};

}  // namespace zoralt
