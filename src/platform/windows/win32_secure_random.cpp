#include <windows.h>
// after windows.h
#include <bcrypt.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "platform/secure_random.h"

namespace zoralt {

namespace {

// ProcessPrng (bcryptprimitives.dll, Windows 10 and later) never fails and needs no handle.
// Where it is missing (older systems, Wine) BCryptGenRandom with the system's preferred
// generator is the documented route.
using ProcessPrngFunction = BOOL(WINAPI*)(PBYTE, SIZE_T);

ProcessPrngFunction process_prng() {
    static const ProcessPrngFunction function = [] {
        HMODULE module = LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (module == nullptr) return ProcessPrngFunction{};
        return reinterpret_cast<ProcessPrngFunction>(reinterpret_cast<void*>(GetProcAddress(module, "ProcessPrng")));
    }();
    return function;
}

}  // namespace

void fill_secure_random(std::span<std::byte> bytes) {
    auto* data = reinterpret_cast<PBYTE>(bytes.data());
    if (const auto prng = process_prng()) {
        if (prng(data, bytes.size())) return;
        std::abort();
    }
    size_t filled = 0;
    while (filled < bytes.size()) {
        const auto chunk =
            static_cast<ULONG>(std::min<size_t>(bytes.size() - filled, std::numeric_limits<ULONG>::max()));
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, data + filled, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
            // Identifiers must never come from a weaker source; there is nothing to fall back to.
            std::abort();
        }
        filled += chunk;
    }
}

}  // namespace zoralt
