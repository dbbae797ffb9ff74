// Clipboard reads as GoogleTest prints them in the failure messages of comparisons.
#pragma once

#include <ostream>

#include "platform/clipboard.h"

namespace zoralt {

inline void PrintTo(const ClipboardText& read, std::ostream* out) {
    switch (read.outcome) {
        case ClipboardText::Outcome::text: *out << "text \"" << read.text.substr(0, 200) << "\""; break;
        case ClipboardText::Outcome::nothing: *out << "nothing"; break;
        case ClipboardText::Outcome::failed: *out << "a failed read"; break;
    }
}

}  // namespace zoralt
