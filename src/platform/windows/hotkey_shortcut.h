// The system-wide shortcut on Windows: RegisterHotKey.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/global_shortcut.h"

struct HWND__;

namespace zoralt {

/// Registers combinations for `window` (WM_HOTKEY arrives there, with the combination's
/// shortcut_id), or for the calling thread's message queue when it is null. Main thread: the
/// thread that registers is the one Windows tells.
class HotKeyShortcut : public GlobalShortcut {
public:
    explicit HotKeyShortcut(HWND__* window) : m_window(window) {}
    ~HotKeyShortcut() override { unregister_all(); }
    HotKeyShortcut(const HotKeyShortcut&) = delete;
    HotKeyShortcut& operator=(const HotKeyShortcut&) = delete;

    /// Without auto-repeat. "HotKey already registered: …" when another program holds the
    /// combination; "Unable to register hotkey: Unknown VKCode for …" for a key Windows has no
    /// code for.
    Status register_shortcut(const Shortcut& shortcut) override;
    void unregister_all() override;

private:
    HWND__* m_window;
    std::vector<int> m_registered;
};

}  // namespace zoralt
