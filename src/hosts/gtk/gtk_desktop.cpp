#include "hosts/gtk/gtk_desktop.h"

#include <gtk/gtk.h>

#include <string>

namespace zoralt {

Status start_desktop_toolkit(int& argc, char**& argv) {
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(&argc, &argv)) {
        const char* display = g_getenv("DISPLAY");
        return fail("cannot open display " + std::string(display && *display ? display : "(DISPLAY is not set)"));
    }
    return ok_status();
}

void run_desktop_loop() { gtk_main(); }

void quit_desktop_loop() {
    if (gtk_main_level() > 0) gtk_main_quit();
}

}  // namespace zoralt
