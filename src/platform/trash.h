// The user's trash, where deleted files wait before they are really gone.
#pragma once

#include "support/result.h"

namespace zoralt {

class Trash {
public:
    virtual ~Trash() = default;

    /// Deletes everything in the trash for good. Items that cannot be deleted stay while the
    /// rest goes; an already empty trash is no failure. Error text: why the trash cannot be
    /// found, or which items stayed and why. Blocks until done.
    virtual Status empty() = 0;
};

}  // namespace zoralt
