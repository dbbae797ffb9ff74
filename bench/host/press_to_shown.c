// press_to_shown: the time from a shortcut press to the launcher's window being shown and focused.
// usage: press_to_shown COUNT [TITLE WIDTH HEIGHT]      (DISPLAY from the environment)
//
// Finds the top-level window TITLE (default "Zoralt", 680x450), which must be hidden, then COUNT
// times: sends Alt+Space through XTest (press and release, as a quick tap), and measures from the
// press to the moment the window is mapped (MapNotify) and the X input focus is on it or inside
// it (FocusIn, checked with XGetInputFocus); then taps Alt+Space again and waits for it to be
// unmapped. Prints a line per round on stdout: the milliseconds from the press to shown and
// focused, then to the MapNotify alone; problems go to stderr and end the run with status 1.
#include <stdio.h>
#include <stdlib.h>

#include "timing.h"
#include "x_session.h"
#include "x_shortcut.h"

int main(int argc, char** argv) {
    const int count = argc > 1 ? atoi(argv[1]) : 30;
    const char* title = argc > 2 ? argv[2] : "Zoralt";
    const int width = argc > 3 ? atoi(argv[3]) : 680;
    const int height = argc > 4 ? atoi(argv[4]) : 450;
    struct LauncherWindow launcher;
    if (!open_launcher_window(&launcher, "press_to_shown", title, width, height)) return 1;
    if (is_viewable(launcher.display, launcher.window)) {
        fprintf(stderr, "press_to_shown: the window is already shown\n");
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        double map_ms = 0;
        const double show_ms = show_window(&launcher, 0, &map_ms);
        if (show_ms < 0) {
            fprintf(stderr, "press_to_shown: round %d: not shown and focused within 5 s\n", i + 1);
            return 1;
        }
        printf("%.3f %.3f\n", show_ms, map_ms);
        fflush(stdout);

        // Let the showing settle (the page's work, the blur debounce), then hide it again.
        sleep_ms(300);
        if (hide_window(&launcher, 0) < 0) {
            fprintf(stderr, "press_to_shown: round %d: the window was not hidden within 5 s\n", i + 1);
            return 1;
        }
        sleep_ms(300);
    }
    XCloseDisplay(launcher.display);
    return 0;
}
