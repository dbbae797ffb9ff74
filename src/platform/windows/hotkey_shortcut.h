// The system-wide shortcut on Windows: RegisterHotKey.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/global_shortcut.h"

struct HWND__;

namespace zoralt {

/// Registers combinations for a window, whose WM_HOTKEY carries the combination's shortcut_id.
/// Main thread: the thread that registers is the one Windows tells.
class HotKeyShortcut : public GlobalShortcut {
public:
    /// What the facility tells of its combination: pressed, and released once the key is up again.
    using Handler = std::function<void(bool pressed)>;

    /// For `window`, whose owner handles WM_HOTKEY itself; or for the calling thread's message
    /// queue when it is null.
    explicit HotKeyShortcut(HWND__* window) : m_window(window) {}

    /// With a hidden message-only window of its own on the calling thread, which calls `handler`
    /// with true at each press (held keys do not repeat) and with false once the key is up: a
    /// thread looks every 50 ms from the press on. Both calls come on the calling thread, from
    /// its message loop. Nothing when the window cannot be made.
    static std::unique_ptr<HotKeyShortcut> with_window(Handler handler);

    ~HotKeyShortcut() override;
    HotKeyShortcut(const HotKeyShortcut&) = delete;
    HotKeyShortcut& operator=(const HotKeyShortcut&) = delete;

    /// Without auto-repeat. "HotKey already registered: …" when another program holds the
    /// combination; "Unable to register hotkey: Unknown VKCode for …" for a key Windows has no
    /// code for.
    Status register_shortcut(const Shortcut& shortcut) override;
    void unregister_all() override;

private:
    friend struct HotKeyWindow;
    HWND__* m_window;
    bool m_owns_window = false;
    Handler m_handler;
    std::map<int, std::uint16_t> m_registered;  // id → virtual key
};

}  // namespace zoralt
