#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

#include "platform/secure_random.h"

namespace zoralt {

void fill_secure_random(std::span<std::byte> bytes) {
    size_t filled = 0;
    while (filled < bytes.size()) {
        const auto got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            // Identifiers must never come from a weaker source; there is nothing to fall back to.
            std::abort();
        }
        filled += static_cast<size_t>(got);
    }
}

}  // namespace zoralt
