// The private HOME of one fuzzing process. Every target calls fuzz_home() from its
// LLVMFuzzerInitialize, before any input runs, so nothing a target does can reach the real
// user's folders, a display or a session bus.
#pragma once

#include <filesystem>

namespace zoralt::fuzzing {

/// A fresh folder under $TMPDIR (or /tmp), made on the first call, with HOME and the XDG
/// variables pointing into it, DISPLAY and WAYLAND_DISPLAY unset and the session bus disabled.
/// Removed when the process exits normally; a crashing run leaves it for the post-mortem.
const std::filesystem::path& fuzz_home();

/// Aborts with `what` when `condition` is false: a broken property is a crash to libFuzzer,
/// which then keeps the input. Unlike assert(), it stays on in every build type.
void require(bool condition, const char* what);

}  // namespace zoralt::fuzzing
