/*
 * Answers whether the session's Wayland compositor announces a given global by opening a private
 * connection, collecting registry announcements for one round trip, then tearing everything down.
 * A Search record passed as listener data holds the match, so each call keeps its own state.
 */
#include "platform/linux/wayland_globals.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstdlib>

namespace zoralt {
namespace {

struct Search {
    std::string_view interface;
    bool found = false;
};

void on_global(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    auto* search = static_cast<Search*>(data);
    if (search->interface == interface) search->found = true;
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistryListener{on_global, on_global_remove};

}  // namespace

bool wayland_session_offers(std::string_view interface) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    // Checked first because connecting with a null name would otherwise fall back to a default
    // socket.
    if (!name || !*name) return false;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return false;
    Search search{interface};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &search);
    // The round trip returns once the compositor has sent its initial globals; failure counts as
    // no answer.
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered && search.found;
}

}  // namespace zoralt
