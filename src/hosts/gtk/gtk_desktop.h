// The GTK toolkit's start and its main loop, for the launcher's start-up sequence.
#pragma once

#include "support/result.h"

namespace zoralt {

/// Starts GTK on the Wayland display of a compositor that offers layers (the panel is one of
/// them), else on the X11 display (under Wayland, XWayland); GDK_BACKEND, when set, decides.
/// Consumes the toolkit's own command-line options. Fails when no display can be opened.
Status start_desktop_toolkit(int& argc, char**& argv);

/// Runs the main loop on this thread until quit_desktop_loop().
void run_desktop_loop();
void quit_desktop_loop();

}  // namespace zoralt
