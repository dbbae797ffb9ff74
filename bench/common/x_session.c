/*
 * Finds a top-level window by title and size and follows its map, unmap and focus changes over one
 * Xlib connection. wait_for_window must run first, because wait_shown and wait_hidden see only the
 * StructureNotify and FocusChange events it selects. Both waits drain events through next_event,
 * which blocks at most 1 ms in wait_for_server, and they check their deadline between drains.
 */
#define _GNU_SOURCE
#include "x_session.h"

#include <X11/Xutil.h>
#include <stdio.h>
#include <string.h>
#include <sys/select.h>

#include "timing.h"

Display* open_display(const char* program) {
    Display* display = XOpenDisplay(NULL);
    if (!display) fprintf(stderr, "%s: cannot open the display\n", program);
    return display;
}

void wait_for_server(Display* display, double ms) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(ConnectionNumber(display), &readable);
    // Example: 1.5 ms gives us 1500 and the timeval {0, 1500}.
    const long us = (long)(ms * 1e3);
    struct timeval wait = {us / 1000000, us % 1000000};
    select(ConnectionNumber(display) + 1, &readable, NULL, NULL, &wait);
}

// Three levels down from the root: the window itself, or inside a window manager's frame.
static Window find_window(Display* display, const char* title, int width, int height) {
    // Each level holds at most 4096 windows; children past that are not searched.
    Window pending[4096];
    int pending_count = 1;
    pending[0] = DefaultRootWindow(display);
    // Levels are tested in order, depth 0 being the root's children, so a shallower match wins
    // over a deeper one.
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

Window wait_for_window(Display* display, const char* program, const char* title, int width, int height) {
    Window window = None;
    // 500 tries with 20 ms sleeps give about 10 s plus the search time.
    for (int tries = 0; window == None && tries < 500; ++tries) {
        window = find_window(display, title, width, height);
        if (window == None) sleep_ms(20);
    }
    if (window == None) {
        fprintf(stderr, "%s: no window \"%s\" %dx%d\n", program, title, width, height);
        return None;
    }
    // Events are selected only here, so a map before this call brings no MapNotify to the waits;
    // XSync has the server apply the selection before returning.
    XSelectInput(display, window, StructureNotifyMask | FocusChangeMask);
    XSync(display, False);
    return window;
}

int is_viewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

int has_focus(Display* display, Window window) {
    Window focused = None;
    int revert = 0;
    XGetInputFocus(display, &focused, &revert);
    // Climbs from the focused window through its parents, at most 64 steps; None and PointerRoot
    // mean no window holds focus.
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

// The next event from the server, waiting for it up to 1 ms; answers whether one came.
static int next_event(Display* display, XEvent* event) {
    // Queued events return at once; otherwise there is one 1 ms wait, then XPending reads what
    // arrived.
    if (!XPending(display)) {
        wait_for_server(display, 1);
        if (!XPending(display)) return 0;
    }
    XNextEvent(display, event);
    return 1;
}

int wait_shown(Display* display, Window window, double timeout_ms, double* mapped_at) {
    const double deadline = now_ms() + timeout_ms;
    int mapped = 0;
    for (;;) {
        XEvent event;
        while (next_event(display, &event)) {
            if (event.type == MapNotify && event.xany.window == window) {
                mapped = 1;
                *mapped_at = now_ms();
            }
            // An unmap after the map clears it again.
            if (event.type == UnmapNotify && event.xany.window == window) mapped = 0;
        }
        // FocusIn on the window wakes us; a focus on a child of it is caught by the 1 ms poll.
        if (mapped && has_focus(display, window)) return 1;
        // Checked only after the queue is drained, so a timeout of 0 still reads every queued
        // event once.
        if (now_ms() >= deadline) return 0;
    }
}

int wait_hidden(Display* display, Window window, double timeout_ms) {
    const double deadline = now_ms() + timeout_ms;
    for (;;) {
        XEvent event;
        while (next_event(display, &event))
            if (event.type == UnmapNotify && event.xany.window == window) return 1;
        if (now_ms() >= deadline) return 0;
    }
}
