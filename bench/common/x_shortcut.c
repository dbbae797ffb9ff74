/*
 * Drives the launcher through XTest. open_launcher_window connects, checks for XTest, caches the
 * Alt and Space keycodes and finds the window; the other calls need its struct filled. show_window
 * and hide_window each time one tap_shortcut, from just before it is sent until wait_shown or
 * wait_hidden sees the change.
 */
#define _GNU_SOURCE
#include "x_shortcut.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdio.h>

#include "timing.h"
#include "x_session.h"

int open_launcher_window(struct LauncherWindow* launcher, const char* program, const char* title, int width,
                         int height) {
    launcher->display = open_display(program);
    if (!launcher->display) return 0;
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(launcher->display, &event_base, &error_base, &major, &minor)) {
        fprintf(stderr, "%s: the server has no XTest\n", program);
        return 0;
    }
    launcher->alt = XKeysymToKeycode(launcher->display, XK_Alt_L);
    launcher->space = XKeysymToKeycode(launcher->display, XK_space);
    launcher->window = wait_for_window(launcher->display, program, title, width, height);
    return launcher->window != None;
}

void tap_shortcut(const struct LauncherWindow* launcher, double gap_ms) {
    // Alt down, Space down, Space up, Alt up: Space is pressed while Alt is held.
    const KeyCode codes[] = {launcher->alt, launcher->space, launcher->space, launcher->alt};
    const Bool down[] = {True, True, False, False};
    // Each event goes out as it is made, as from a keyboard, rather than the four in one batch.
    for (int i = 0; i < 4; ++i) {
        // The gap goes only between events: gap 10 means three sleeps, about 30 ms.
        if (i > 0 && gap_ms > 0) sleep_ms(gap_ms);
        XTestFakeKeyEvent(launcher->display, codes[i], down[i], CurrentTime);
        XFlush(launcher->display);
    }
}

double show_window(const struct LauncherWindow* launcher, double gap_ms, double* map_ms) {
    // Passing True to XSync discards every queued event after the round trip.
    XSync(launcher->display, True);
    const double pressed = now_ms();
    tap_shortcut(launcher, gap_ms);
    double mapped_at = 0;
    if (!wait_shown(launcher->display, launcher->window, 5000, &mapped_at)) return -1;
    const double shown = now_ms();
    *map_ms = mapped_at - pressed;
    return shown - pressed;
}

double hide_window(const struct LauncherWindow* launcher, double gap_ms) {
    XSync(launcher->display, True);
    const double pressed = now_ms();
    tap_shortcut(launcher, gap_ms);
    return wait_hidden(launcher->display, launcher->window, 5000) ? now_ms() - pressed : -1;
}
