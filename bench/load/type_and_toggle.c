// type_and_toggle: a fast typist in the launcher's search field, and the shortcut pressed between
// bursts of typing.
// usage: type_and_toggle idle|typing SECONDS KEY_DELAY_MS WORD...    (DISPLAY from the environment)
//        type_and_toggle probe TAP_GAP_MS SHOWN_MS KEY_DELAY_MS BEFORE AFTER
//
// Finds the top-level window "Zoralt" (680x450). With "idle" or "typing", for SECONDS, repeats a
// round:
//   1. a burst of 1.0-2.0 s: with "typing", words typed one key at a time through XTest,
//      KEY_DELAY_MS apart (one key in five hesitates 100-200 ms longer, so the search also fires
//      within a word), a 250 ms look at the results after each word, then Ctrl+A BackSpace to
//      clear the field; the burst may end in the middle of a word. With "idle", nothing happens
//      for the same time;
//   2. Alt+Space tapped to hide the window: the time from the press to its UnmapNotify;
//   3. 50-250 ms hidden;
//   4. Alt+Space tapped to show it: the time from the press to the window mapped (MapNotify) and
//      holding the X input focus, measured as bench/host/press_to_shown.c does; then 100 ms.
// The bursts and pauses come from a fixed seed, so an idle and a typing run of the same length
// press the shortcut at the same moments. Prints a line per measurement, "show MS MAP_MS" or
// "hide MS", and at the end "keys N words N rounds N".
// With "probe", one round of: the field cleared, BEFORE typed, hidden, 100 ms, shown, AFTER typed
// SHOWN_MS after the window is shown and focused, 400 ms; prints "show MS MAP_MS". The caller
// reads the field, which should then hold AFTER. For these two taps the four key events of
// Alt+Space are TAP_GAP_MS apart (0: all at once, as in the rounds above; a person takes tens of
// milliseconds between them).
// The window must be shown and focused at the start (a tap shows it if not). A window that does
// not show or hide within 5 s ends the run with status 1 and a message on stderr.
#define _GNU_SOURCE
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "timing.h"
#include "x_session.h"
#include "x_shortcut.h"

// A small generator of our own, so that the draws are the same on every libc. The schedule of the
// presses and the typist's hesitations draw from separate ones: typing must not move the presses.
static unsigned long long g_schedule = 20260101, g_hesitation = 20260202;
static double uniform(unsigned long long* seed, double low, double high) {
    *seed = *seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return low + (high - low) * (double)(*seed >> 11) / (double)(1ULL << 53);
}

static void key(Display* display, KeyCode code, Bool down) { XTestFakeKeyEvent(display, code, down, CurrentTime); }

// One character of a word (letters and spaces only), pressed and released.
static void type_character(Display* display, char c) {
    char name[2] = {c, 0};
    const KeySym symbol = c == ' ' ? XK_space : XStringToKeysym(name);
    const KeyCode code = XKeysymToKeycode(display, symbol);
    if (!code) return;
    key(display, code, True);
    key(display, code, False);
    XFlush(display);
}

static void clear_field(Display* display) {
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);
    key(display, control, True);
    type_character(display, 'a');
    key(display, control, False);
    key(display, XKeysymToKeycode(display, XK_BackSpace), True);
    key(display, XKeysymToKeycode(display, XK_BackSpace), False);
    XFlush(display);
}

static void type_word(Display* display, const char* text, double key_delay) {
    for (const char* c = text; *c; ++c) {
        type_character(display, *c);
        sleep_ms(key_delay);
    }
}

// The rounds of bursts and presses described at the top.
static int toggle_rounds(const struct LauncherWindow* launcher, int typing, double run_ms, double key_delay,
                         char** words, int word_count) {
    Display* display = launcher->display;
    long keys = 0, typed_words = 0, rounds = 0;
    int word = 0;
    const double end = now_ms() + run_ms;
    while (now_ms() < end) {
        ++rounds;
        const double burst_end = now_ms() + uniform(&g_schedule, 1000, 2000);
        if (typing) {
            // Words until the burst's time is up, perhaps in the middle of one.
            while (now_ms() < burst_end) {
                const char* text = words[word++ % word_count];
                for (const char* c = text; *c && now_ms() < burst_end; ++c) {
                    type_character(display, *c);
                    ++keys;
                    sleep_ms(key_delay + (uniform(&g_hesitation, 0, 1) < 0.2 ? uniform(&g_hesitation, 100, 200) : 0));
                }
                if (now_ms() >= burst_end) break;
                ++typed_words;
                sleep_ms(250);
                clear_field(display);
                sleep_ms(key_delay);
            }
        } else {
            sleep_ms(burst_end - now_ms());
        }

        const double hide_ms = hide_window(launcher, 0);
        if (hide_ms < 0) {
            fprintf(stderr, "type_and_toggle: round %ld: the window was not hidden within 5 s\n", rounds);
            return 1;
        }
        printf("hide %.3f\n", hide_ms);
        sleep_ms(uniform(&g_schedule, 50, 250));
        double map_ms = 0;
        const double show_ms = show_window(launcher, 0, &map_ms);
        if (show_ms < 0) {
            fprintf(stderr, "type_and_toggle: round %ld: not shown and focused within 5 s\n", rounds);
            return 1;
        }
        printf("show %.3f %.3f\n", show_ms, map_ms);
        fflush(stdout);
        sleep_ms(100);
    }
    printf("keys %ld words %ld rounds %ld\n", keys, typed_words, rounds);
    return 0;
}

// One probe of the keys typed just after a show: clears the field, types `before`, hides the
// window, 100 ms later shows it, types `after` `shown_ms` after it is shown and focused and waits
// 400 ms for the page; the caller then reads the field, which should hold `after` exactly.
static int probe(const struct LauncherWindow* launcher, double tap_gap_ms, double shown_ms, double key_delay,
                 const char* before, const char* after) {
    clear_field(launcher->display);
    sleep_ms(key_delay);
    type_word(launcher->display, before, key_delay);
    if (hide_window(launcher, tap_gap_ms) < 0) {
        fprintf(stderr, "type_and_toggle: the window was not hidden within 5 s\n");
        return 1;
    }
    sleep_ms(100);
    double map_ms = 0;
    const double show_ms = show_window(launcher, tap_gap_ms, &map_ms);
    if (show_ms < 0) {
        fprintf(stderr, "type_and_toggle: not shown and focused within 5 s\n");
        return 1;
    }
    sleep_ms(shown_ms);
    type_word(launcher->display, after, key_delay);
    sleep_ms(400);
    printf("show %.3f %.3f\n", show_ms, map_ms);
    return 0;
}

int main(int argc, char** argv) {
    const int probing = argc == 7 && strcmp(argv[1], "probe") == 0;
    if (argc < 4 || (strcmp(argv[1], "probe") == 0 && !probing)) {
        fprintf(stderr,
                "usage: type_and_toggle idle|typing SECONDS KEY_DELAY_MS WORD...\n"
                "       type_and_toggle probe TAP_GAP_MS SHOWN_MS KEY_DELAY_MS BEFORE AFTER\n");
        return 2;
    }
    const int typing = strcmp(argv[1], "typing") == 0;
    const double key_delay = atof(argv[probing ? 4 : 3]);
    char** words = argv + 4;
    const int word_count = argc - 4;
    if (typing && word_count == 0) {
        fprintf(stderr, "type_and_toggle: no words to type\n");
        return 2;
    }
    struct LauncherWindow launcher;
    if (!open_launcher_window(&launcher, "type_and_toggle", "Zoralt", 680, 450)) return 1;
    if (!is_viewable(launcher.display, launcher.window) || !has_focus(launcher.display, launcher.window)) {
        // Hidden, or shown without the focus: either way a tap shows it, focused.
        double mapped_at = 0;
        tap_shortcut(&launcher, 0);
        if (!wait_shown(launcher.display, launcher.window, 5000, &mapped_at) &&
            !(is_viewable(launcher.display, launcher.window) && has_focus(launcher.display, launcher.window))) {
            fprintf(stderr, "type_and_toggle: the window could not be shown and focused\n");
            return 1;
        }
        sleep_ms(300);
    }
    const int status = probing ? probe(&launcher, atof(argv[2]), atof(argv[3]), key_delay, argv[5], argv[6])
                               : toggle_rounds(&launcher, typing, atof(argv[2]) * 1e3, key_delay, words, word_count);
    XCloseDisplay(launcher.display);
    return status;
}
