// What the benchmarks' X programs share: the display, the launcher's top-level window found by
// title and size, and waits for it to be shown or hidden. Xlib only; the XTest side is in
// x_shortcut.h.
#pragma once

#include <X11/Xlib.h>

// Opens $DISPLAY; on failure says so on stderr, as `program`, and answers NULL.
Display* open_display(const char* program);

// Waits up to `ms` for data from the server; returns as soon as some is there.
void wait_for_server(Display* display, double ms);

// The top-level window `title` of the given size (a window manager's frame is looked through),
// looked for during 10 s, since the program may still be starting. Its map, unmap and focus
// changes are reported from then on. None, with a message on stderr as `program`, if it never
// appeared.
Window wait_for_window(Display* display, const char* program, const char* title, int width, int height);

int is_viewable(Display* display, Window window);

// Whether the X input focus is on `window` or one of its descendants.
int has_focus(Display* display, Window window);

// Waits up to `timeout_ms` for `window` to be mapped and focused; answers whether it was, and
// when the MapNotify came through `mapped_at`. A window mapped before the call does not count:
// only its MapNotify does.
int wait_shown(Display* display, Window window, double timeout_ms, double* mapped_at);

// Waits up to `timeout_ms` for an UnmapNotify of `window`; answers whether one came.
int wait_hidden(Display* display, Window window, double timeout_ms);
