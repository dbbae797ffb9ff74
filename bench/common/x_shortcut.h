// The launcher's window and its shortcut, Alt+Space, pressed through XTest: the timed show and
// hide that the press benchmarks are made of.
#pragma once

#include <X11/Xlib.h>

struct LauncherWindow {
    Display* display;
    Window window;
    // Looked up once, before anything is timed: the first lookup fetches the keyboard map.
    KeyCode alt, space;
};

// Opens $DISPLAY, which must have XTest, and waits for the window `title` of the given size (as
// wait_for_window does). Answers 0, with a message on stderr as `program`, if any of it fails.
int open_launcher_window(struct LauncherWindow* launcher, const char* program, const char* title, int width,
                         int height);

// Alt+Space pressed and released, the four key events `gap_ms` apart (0: one right after the
// other, a quick tap).
void tap_shortcut(const struct LauncherWindow* launcher, double gap_ms);

// Taps the shortcut to show the hidden window. Answers the milliseconds from the press until it is
// shown and focused, or -1 when that has not happened within 5 s, and through `map_ms` those until
// its MapNotify. Events left from before the press are dropped, so only the tap's count.
double show_window(const struct LauncherWindow* launcher, double gap_ms, double* map_ms);

// Taps the shortcut to hide the shown window; answers the milliseconds from the press to its
// UnmapNotify, or -1 when none came within 5 s.
double hide_window(const struct LauncherWindow* launcher, double gap_ms);
