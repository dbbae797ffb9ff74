// The user's trash, where deleted files wait before they are really gone.
#pragma once

#include "support/result.h"

namespace zoralt {

class Trash {
public:
    virtual ~Trash() = default;

    /// Deletes everything in the trash for good. Items that cannot be deleted stay, silently,
    /// and an already empty trash is no failure. Fails, with the reason, only when the trash
    /// cannot be found at all. Blocks until done.
    virtual Status empty() = 0;
};

}  // namespace zoralt
