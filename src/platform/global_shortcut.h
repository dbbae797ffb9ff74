// The system-wide keyboard shortcut facility.
#pragma once

#include "model/shortcut_text.h"
#include "support/result.h"

namespace zoralt {

class GlobalShortcut {
public:
    virtual ~GlobalShortcut() = default;

    /// Takes `shortcut` system-wide. Called on the main thread. Error texts:
    /// "HotKey already registered: " + a rendering of the combination when another program holds
    /// it; "Unable to register hotkey: Unknown VKCode for " + the key name when the keyboard has
    /// no such key; otherwise the system's description.
    virtual Status register_shortcut(const Shortcut& shortcut) = 0;

    /// Releases every shortcut this facility holds. Failures are ignored.
    virtual void unregister_all() = 0;
};

}  // namespace zoralt
