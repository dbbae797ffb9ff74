// Clocks and stop signals shared by the benchmarks' helper programs.
#pragma once

// Milliseconds on the monotonic clock; only differences mean anything.
double now_ms(void);

// Sleeps for `ms` milliseconds; returns at once for zero or less.
void sleep_ms(double ms);

// Calls `handler` on SIGTERM and SIGINT, the two ways a bench script ends a helper. Without
// SA_RESTART, so a blocking wait returns EINTR and the caller can look at what the handler set.
void on_stop_signals(void (*handler)(int));
