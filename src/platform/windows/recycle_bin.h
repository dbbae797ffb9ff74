// The Windows recycle bin, emptied through the shell.
#pragma once

#include "platform/trash.h"

namespace zoralt {

class RecycleBin : public Trash {
public:
    /// Empties the recycle bins of every drive without asking, showing progress or playing a
    /// sound. An empty bin is no failure. Error text: the system's reason, with how many items
    /// stayed. Any thread that may use COM.
    Status empty() override;
};

}  // namespace zoralt
