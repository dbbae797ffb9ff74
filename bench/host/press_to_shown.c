// press_to_shown: the time from a shortcut press to the launcher's window being shown and focused.
// usage: press_to_shown COUNT [TITLE WIDTH HEIGHT]      (DISPLAY from the environment)
//
// Finds the top-level window TITLE (default "Zoralt", 680x450), which must be hidden, then COUNT
// times: sends Alt+Space through XTest (press and release, as a quick tap), and measures from the
// press to the moment the window is mapped (MapNotify) and the X input focus is on it or inside
// it (FocusIn, checked with XGetInputFocus); then taps Alt+Space again and waits for it to be
// unmapped. Prints a line per round on stdout: the milliseconds from the press to shown and
// focused, then to the MapNotify alone; problems go to stderr and end the run with status 1.
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void sleep_ms(double ms) {
    struct timespec t = {(time_t)(ms / 1000), (long)((ms - (time_t)(ms / 1000) * 1000) * 1e6)};
    nanosleep(&t, NULL);
}

// The top-level window named `title` with the given size; a window manager's frame is looked
// through (three levels down from the root).
static Window find_window(Display* display, const char* title, int width, int height) {
    Window pending[4096];
    int pending_count = 1;
    pending[0] = DefaultRootWindow(display);
    for (int depth = 0; depth < 3; ++depth) {
        Window next[4096];
        int next_count = 0;
        for (int i = 0; i < pending_count; ++i) {
            Window root, parent, *children = NULL;
            unsigned count = 0;
            if (!XQueryTree(display, pending[i], &root, &parent, &children, &count)) continue;
            for (unsigned c = 0; c < count && next_count < 4096; ++c) next[next_count++] = children[c];
            if (children) XFree(children);
        }
        for (int i = 0; i < next_count; ++i) {
            char* name = NULL;
            if (XFetchName(display, next[i], &name) && name) {
                const int same = strcmp(name, title) == 0;
                XFree(name);
                XWindowAttributes attributes;
                if (same && XGetWindowAttributes(display, next[i], &attributes) && attributes.width == width &&
                    attributes.height == height)
                    return next[i];
            }
        }
        memcpy(pending, next, sizeof(Window) * next_count);
        pending_count = next_count;
    }
    return None;
}

static int is_viewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Whether the X input focus is on `window` or one of its descendants.
static int has_focus(Display* display, Window window) {
    Window focused = None;
    int revert = 0;
    XGetInputFocus(display, &focused, &revert);
    for (int depth = 0; focused != None && focused != PointerRoot && depth < 64; ++depth) {
        if (focused == window) return 1;
        Window root, parent, *children = NULL;
        unsigned count = 0;
        if (!XQueryTree(display, focused, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (focused == root) return 0;
        focused = parent;
    }
    return 0;
}

// Waits for the next event from the server, or 1 ms; answers it through `event` (0: none came).
static int next_event(Display* display, XEvent* event) {
    if (!XPending(display)) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(ConnectionNumber(display), &readable);
        struct timeval wait = {0, 1000};
        select(ConnectionNumber(display) + 1, &readable, NULL, NULL, &wait);
        if (!XPending(display)) return 0;
    }
    XNextEvent(display, event);
    return 1;
}

// Waits up to `timeout_ms` for `window` to be mapped and focused; answers whether it was, and
// when the MapNotify came through `mapped_at`.
static int wait_shown(Display* display, Window window, double timeout_ms, double* mapped_at) {
    const double deadline = now_ms() + timeout_ms;
    int mapped = 0;
    for (;;) {
        XEvent event;
        while (next_event(display, &event)) {
            if (event.type == MapNotify && event.xany.window == window) {
                mapped = 1;
                *mapped_at = now_ms();
            }
            if (event.type == UnmapNotify && event.xany.window == window) mapped = 0;
        }
        // FocusIn on the window wakes us; a focus on a child of it is caught by the 1 ms poll.
        if (mapped && has_focus(display, window)) return 1;
        if (now_ms() >= deadline) return 0;
    }
}

// Waits up to `timeout_ms` for an UnmapNotify of `window`.
static int wait_hidden(Display* display, Window window, double timeout_ms) {
    const double deadline = now_ms() + timeout_ms;
    for (;;) {
        XEvent event;
        while (next_event(display, &event))
            if (event.type == UnmapNotify && event.xany.window == window) return 1;
        if (now_ms() >= deadline) return 0;
    }
}

static void tap(Display* display, KeyCode alt, KeyCode space) {
    XTestFakeKeyEvent(display, alt, True, CurrentTime);
    XTestFakeKeyEvent(display, space, True, CurrentTime);
    XTestFakeKeyEvent(display, space, False, CurrentTime);
    XTestFakeKeyEvent(display, alt, False, CurrentTime);
    XFlush(display);
}

int main(int argc, char** argv) {
    const int count = argc > 1 ? atoi(argv[1]) : 30;
    const char* title = argc > 2 ? argv[2] : "Zoralt";
    const int width = argc > 3 ? atoi(argv[3]) : 680;
    const int height = argc > 4 ? atoi(argv[4]) : 450;
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "press_to_shown: cannot open the display\n");
        return 1;
    }
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        fprintf(stderr, "press_to_shown: the server has no XTest\n");
        return 1;
    }
    const KeyCode alt = XKeysymToKeycode(display, XK_Alt_L);
    const KeyCode space = XKeysymToKeycode(display, XK_space);
    Window window = None;
    for (int tries = 0; window == None && tries < 500; ++tries) {
        window = find_window(display, title, width, height);
        if (window == None) sleep_ms(20);
    }
    if (window == None) {
        fprintf(stderr, "press_to_shown: no window \"%s\" %dx%d\n", title, width, height);
        return 1;
    }
    XSelectInput(display, window, StructureNotifyMask | FocusChangeMask);
    XSync(display, False);
    if (is_viewable(display, window)) {
        fprintf(stderr, "press_to_shown: the window is already shown\n");
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        XSync(display, True);  // drop anything left from the last round
        const double pressed = now_ms();
        tap(display, alt, space);
        double mapped_at = 0;
        if (!wait_shown(display, window, 5000, &mapped_at)) {
            fprintf(stderr, "press_to_shown: round %d: not shown and focused within 5 s\n", i + 1);
            return 1;
        }
        const double shown = now_ms();
        printf("%.3f %.3f\n", shown - pressed, mapped_at - pressed);
        fflush(stdout);

        // Let the showing settle (the page's work, the blur debounce), then hide it again.
        sleep_ms(300);
        XSync(display, True);
        tap(display, alt, space);
        if (!wait_hidden(display, window, 5000)) {
            fprintf(stderr, "press_to_shown: round %d: the window was not hidden within 5 s\n", i + 1);
            return 1;
        }
        sleep_ms(300);
    }
    XCloseDisplay(display);
    return 0;
}
