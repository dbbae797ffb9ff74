// The system's cryptographic random source.
#pragma once

#include <cstddef>
#include <span>

namespace zoralt {

/// Fills `bytes` from the system's cryptographic random source. Blocks only until the source is
/// seeded at boot; never fails once the system is up (it aborts if the source is missing).
void fill_secure_random(std::span<std::byte> bytes);

}  // namespace zoralt
