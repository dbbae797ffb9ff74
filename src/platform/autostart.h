// The entry that starts Zoralt when the user logs in.
#pragma once

#include <optional>

#include "support/result.h"

namespace zoralt {

class Autostart {
public:
    virtual ~Autostart() = default;

    /// Writes the entry (replacing a switched-off one). Answers the system's description on failure.
    virtual Status enable() = 0;

    /// Removes the entry. Removing an absent entry is a failure, which every caller ignores.
    virtual Status disable() = 0;

    /// Whether the entry exists and is switched on; nothing when the question cannot be answered.
    virtual std::optional<bool> is_enabled() const = 0;
};

}  // namespace zoralt
