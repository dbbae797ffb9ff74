/*
 * Draws sixteen bytes from the system's secure random source and formats them as a version 4 UUID
 * text.
 */
#include "services/identifiers.h"

#include <array>
#include <cstdint>
#include <span>

#include "platform/secure_random.h"
#include "support/uuid.h"

namespace zoralt {

std::string new_uuid_v4() {
    std::array<std::uint8_t, 16> bytes{};
    fill_secure_random(std::as_writable_bytes(std::span(bytes)));
    return format_uuid_v4(bytes);
}

}  // namespace zoralt
