// native-window: a plain window of a native Wayland program, for tests that need one to hold the
// focus (or the whole screen) in a Wayland session. It is painted pure magenta (#ff00ff), so that
// a pixel of the screen tells whether something stands above it.
//
//   native-window TITLE [--fullscreen]
//
// Connects by WAYLAND_DISPLAY, never through X. Runs until it is ended.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

namespace {

gboolean paint(GtkWidget*, cairo_t* cairo, gpointer) {
    cairo_set_source_rgb(cairo, 1, 0, 1);
    cairo_paint(cairo);
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: native-window TITLE [--fullscreen]\n");
        return 2;
    }
    gdk_set_allowed_backends("wayland");
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "native-window: no Wayland display\n");
        return 1;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), argv[1]);
    gtk_window_set_default_size(GTK_WINDOW(window), 320, 200);
    if (argc > 2 && std::strcmp(argv[2], "--fullscreen") == 0) gtk_window_fullscreen(GTK_WINDOW(window));
    gtk_widget_set_app_paintable(window, TRUE);
    g_signal_connect(window, "draw", G_CALLBACK(paint), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
