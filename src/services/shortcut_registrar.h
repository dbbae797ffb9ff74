// Turning a shortcut text into the one live global shortcut.
#pragma once

#include <string_view>

#include "platform/global_shortcut.h"
#include "support/result.h"

namespace zoralt {

class ShortcutRegistrar {
public:
    explicit ShortcutRegistrar(GlobalShortcut& facility) : m_facility(facility) {}

    /// Parse, unregister every shortcut, register the new one. A parse failure keeps the old
    /// shortcut ("Invalid shortcut format '…': …"); a registration failure leaves none
    /// ("Failed to register shortcut '…': …"). Main thread only.
    Status register_text(std::string_view text);

private:
    GlobalShortcut& m_facility;
};

}  // namespace zoralt
