/*
 * POSIX wrappers: a monotonic millisecond clock, a millisecond sleep, and one handler for SIGTERM
 * and SIGINT.
 */
#define _GNU_SOURCE
#include "timing.h"

#include <signal.h>
#include <time.h>

double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void sleep_ms(double ms) {
    if (ms <= 0) return;
    /* Splits ms into whole seconds and leftover nanoseconds: 1500.5 ms gives {1, 500500000}. */
    struct timespec t = {(time_t)(ms / 1000), (long)((ms - (time_t)(ms / 1000) * 1000) * 1e6)};
    nanosleep(&t, NULL);
}

void on_stop_signals(void (*handler)(int)) {
    struct sigaction action = {0};
    action.sa_handler = handler;
    sigaction(SIGTERM, &action, NULL);
    sigaction(SIGINT, &action, NULL);
}
