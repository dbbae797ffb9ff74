#include "services/shortcut_registrar.h"

#include <string>

namespace zoralt {

Status ShortcutRegistrar::register_text(std::string_view text) {
    auto parsed = parse_shortcut_text(text);
    if (!parsed) return fail("Invalid shortcut format '" + std::string(text) + "': " + parsed.error());
    // The old shortcut is not restored if the new one cannot be taken.
    m_facility.unregister_all();
    auto registered = m_facility.register_shortcut(parsed.value());
    if (!registered) return fail("Failed to register shortcut '" + std::string(text) + "': " + registered.error());
    return ok_status();
}

}  // namespace zoralt
