// What the Wayland compositor of this session offers, asked before anything else connects to it.
#pragma once

#include <string_view>

namespace zoralt {

/// Whether this session's compositor (WAYLAND_DISPLAY; never a guessed default socket) announces
/// the global `interface`. False outside a Wayland session and when the compositor cannot be
/// reached. Opens a connection of its own for one round trip; any thread.
bool wayland_session_offers(std::string_view interface);

}  // namespace zoralt
