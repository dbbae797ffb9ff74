// clipboard_storm: another program that copies a new text every few milliseconds.
// usage: clipboard_storm INTERVAL_MS SECONDS HOLD_SECONDS TAG        (DISPLAY from the environment)
//
// One long-lived owner of CLIPBOARD: every INTERVAL_MS it takes the selection again with the text
// "TAG copy <n>" (n = 1, 2, ...), for SECONDS; then it keeps the last text for HOLD_SECONDS, so a
// watcher that samples the clipboard sees the final copy too, and exits. Each new ownership is a
// separate XFixes selection notification, as with a new owner window. Requests are answered with
// the text current when they arrive (TARGETS, UTF8_STRING, STRING, TEXT; others are refused).
// SIGTERM or SIGINT end the storm early. At the end prints on stdout:
//   copies <n> last <n> late_ticks <k> max_late_ms <ms> requests <answered>
// where a late tick is a copy made more than one interval after its turn (the owner fell behind).
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "timing.h"
#include "x_session.h"

static volatile sig_atomic_t g_stop = 0;

static void on_signal(int signal_number) {
    (void)signal_number;
    g_stop = 1;
}

struct Atoms {
    Atom clipboard, targets, utf8, text, string;
};

// Answers one SelectionRequest with `text`; answers whether it was served.
static int answer_request(Display* display, const struct Atoms* a, const XSelectionRequestEvent* request,
                          const char* text) {
    XSelectionEvent reply = {0};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = request->requestor;
    reply.selection = request->selection;
    reply.target = request->target;
    reply.time = request->time;
    // An obsolete client may leave the property None: the target names it then.
    const Atom property = request->property != None ? request->property : request->target;
    reply.property = None;
    if (request->selection == a->clipboard) {
        if (request->target == a->targets) {
            const Atom offered[] = {a->targets, a->utf8, a->string, a->text};
            XChangeProperty(display, request->requestor, property, XA_ATOM, 32, PropModeReplace,
                            (const unsigned char*)offered, (int)(sizeof offered / sizeof offered[0]));
            reply.property = property;
        } else if (request->target == a->utf8 || request->target == a->string || request->target == a->text) {
            const Atom type = request->target == a->text ? a->utf8 : request->target;
            XChangeProperty(display, request->requestor, property, type, 8, PropModeReplace, (const unsigned char*)text,
                            (int)strlen(text));
            reply.property = property;
        }
    }
    XSendEvent(display, request->requestor, False, NoEventMask, (XEvent*)&reply);
    return reply.property != None;
}

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: clipboard_storm INTERVAL_MS SECONDS HOLD_SECONDS TAG\n");
        return 2;
    }
    const double interval = atof(argv[1]);
    const double storm_ms = atof(argv[2]) * 1e3;
    const double hold_ms = atof(argv[3]) * 1e3;
    const char* tag = argv[4];
    if (interval <= 0 || strlen(tag) > 200) {
        fprintf(stderr, "clipboard_storm: bad arguments\n");
        return 2;
    }
    Display* display = open_display("clipboard_storm");
    if (!display) return 1;
    on_stop_signals(on_signal);

    struct Atoms a;
    a.clipboard = XInternAtom(display, "CLIPBOARD", False);
    a.targets = XInternAtom(display, "TARGETS", False);
    a.utf8 = XInternAtom(display, "UTF8_STRING", False);
    a.text = XInternAtom(display, "TEXT", False);
    a.string = XA_STRING;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);

    char text[256] = "";
    long copies = 0, late_ticks = 0, answered = 0;
    double max_late = 0;
    const double start = now_ms();
    double next_tick = start;
    int storming = 1;
    while (!g_stop) {
        const double now = now_ms();
        if (storming && now >= start + storm_ms) storming = 0;
        if (!storming && now >= start + storm_ms + hold_ms) break;
        if (storming && now >= next_tick) {
            const double late = now - next_tick;
            if (late > interval) ++late_ticks;
            if (late > max_late) max_late = late;
            snprintf(text, sizeof text, "%s copy %ld", tag, ++copies);
            XSetSelectionOwner(display, a.clipboard, window, CurrentTime);
            XFlush(display);
            // Keep the grid; a tick that fell far behind is not made up for in a burst.
            next_tick += interval;
            if (next_tick < now) next_tick = now + interval;
        }
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest) answered += answer_request(display, &a, &event.xselectionrequest, text);
            // A SelectionClear means another program copied meanwhile: the next tick takes it back.
        }
        XFlush(display);
        const double until = storming ? next_tick : start + storm_ms + hold_ms;
        double wait = until - now_ms();
        if (wait < 0) wait = 0;
        if (wait > 100) wait = 100;
        wait_for_server(display, wait);
    }
    printf("copies %ld last %ld late_ticks %ld max_late_ms %.1f requests %ld\n", copies, copies, late_ticks, max_late,
           answered);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
