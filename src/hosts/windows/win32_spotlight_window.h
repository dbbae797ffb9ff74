// The launcher's one window on Windows: a frameless panel above every other window, outside the
// taskbar and Alt+Tab, 680 × 450 logical pixels at the DPI of its monitor.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/spotlight_window.h"
#include "support/result.h"

struct HWND__;

namespace zoralt {

class Win32SpotlightWindow : public SpotlightWindow {
public:
    /// Makes the window, hidden and centred on the work area of the primary monitor. The process
    /// should be per-monitor DPI aware (v2) before. Main thread. The system's description when it
    /// cannot be made.
    static Result<std::unique_ptr<Win32SpotlightWindow>> create();
    ~Win32SpotlightWindow() override;
    Win32SpotlightWindow(const Win32SpotlightWindow&) = delete;
    Win32SpotlightWindow& operator=(const Win32SpotlightWindow&) = delete;

    HWND__* handle() const { return m_window; }

    void show() override;
    void restore() override;
    void focus() override;
    void centre() override;
    void hide() override;
    std::optional<bool> is_visible() const override;
    std::optional<bool> has_focus() const override;

    /// Called when the window stops being the active one (another window or program took the
    /// keyboard). Main thread.
    void on_focus_lost(std::function<void()> handler) { m_focus_lost = std::move(handler); }
    /// Called with the client area's size in pixels whenever it changes, and at once.
    void on_resized(std::function<void(int width, int height)> handler);
    /// Called when the window takes the keyboard.
    void on_focused(std::function<void()> handler) { m_focused = std::move(handler); }
    /// Called once the system has closed the window (Alt+F4): the program ends.
    void on_closed(std::function<void()> handler) { m_closed = std::move(handler); }

private:
    friend struct SpotlightWindowProcedure;
    Win32SpotlightWindow() = default;

    HWND__* m_window = nullptr;
    std::function<void()> m_focus_lost;
    std::function<void()> m_focused;
    std::function<void(int, int)> m_resized;
    std::function<void()> m_closed;
};

/// Makes the process per-monitor DPI aware (v2), where the system knows of it.
void become_dpi_aware();

}  // namespace zoralt
