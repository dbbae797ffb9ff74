#include "hosts/gtk/gtk_desktop.h"

#include <gtk/gtk.h>

#include <string>

#include "platform/linux/wayland_globals.h"

namespace zoralt {
namespace {

// The page's sandbox lets its process reach the compositor by a socket name inside the runtime
// folder only: a session that names its socket by a full path there is given the name alone.
// Whether the page can reach the compositor; not for a socket elsewhere.
bool name_the_compositor_for_the_page() {
    const char* name = g_getenv("WAYLAND_DISPLAY");
    if (!name || !*name || !g_path_is_absolute(name)) return true;
    gchar* folder = g_path_get_dirname(name);
    const bool in_runtime_folder = g_strcmp0(folder, g_get_user_runtime_dir()) == 0;
    g_free(folder);
    if (!in_runtime_folder) return false;
    gchar* base = g_path_get_basename(name);
    g_setenv("WAYLAND_DISPLAY", base, TRUE);
    g_free(base);
    return true;
}

}  // namespace

Status start_desktop_toolkit(int& argc, char**& argv) {
    // The panel is a native Wayland surface where the compositor offers layers, which alone can
    // stand above a fullscreen window; elsewhere (X11 sessions, GNOME's Wayland sessions) an X11
    // window, under XWayland in a Wayland session. GDK_BACKEND, when set, chooses among the two.
    const bool wayland = g_getenv("GDK_BACKEND") != nullptr ||
                         (wayland_session_offers("zwlr_layer_shell_v1") && name_the_compositor_for_the_page());
    gdk_set_allowed_backends(wayland ? "wayland,x11" : "x11");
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
