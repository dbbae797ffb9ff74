#!/usr/bin/env bash
# The launcher in a Wayland session (a private headless sway, with XWayland) against its goals:
#   1. key -> panel shown and focused: Alt+Space pressed on a keyboard of the seat, bound by the
#      compositor to `zoralt-call toggle_spotlight`, to the panel (a layer of the compositor)
#      getting the keyboard, as the launcher's trace writes it down (median, goal <= 100 ms);
#      beside it the yardstick, the same key path to a binding that appends to a file
#   2. from a copy in a native program (wl-copy) to the entry in the history file, COPIES times
#      (goal: 95th percentile within 400 ms)
#   3. hidden and idle: CPU of the launcher and its web view processes (goal <= 0.1 % of a core,
#      as on X11)
#
# usage: bench/wayland_bench.sh [build-dir]        (default: <repo>/build)
# Knobs (environment): ROUNDS=30 presses, COPIES=30, IDLE_SECONDS=30, SETTLE_SECONDS=20.
# Needs: sway, xhost, wl-copy and python3, and the build's programs:
#   cmake --build build --target zoralt zoralt-call wayland-keys
# The launcher runs as the session's user (nobody, when run as root: sway refuses root), from
# copies of the programs, in a temporary home of that user's, so that the compositor's binding
# reaches it. Nothing leaves the machine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_init wayland_bench "${1:-}"

rounds=${ROUNDS:-30}
copies=${COPIES:-30}
idle_seconds=${IDLE_SECONDS:-30}
settle_seconds=${SETTLE_SECONDS:-20}
need_built "$build/zoralt" "$build/zoralt-call"
need_tools sway swaymsg xhost wl-copy python3

use_home "$work/home"
write_launcher_settings
mkdir -p "$work/bin"
cp "$build/zoralt" "$build/zoralt-call" "$work/bin/"
start_sway "bindsym Mod1+space exec $work/bin/zoralt-call toggle_spotlight
bindsym Mod1+y exec date +%s.%N >> $work/sway/yardstick"
runtime=$work/sway/run
((EUID == 0)) && chown -R nobody:nogroup "$HOME"

XDG_RUNTIME_DIR=$runtime ZORALT_READY_FILE=$HOME/ready ZORALT_TRACE_FILE=$HOME/trace \
    "${sway_user[@]}" "$work/bin/zoralt" --autostart \
    >"$work/launcher.log" 2>&1 &
keep_child $!
launcher_pid=$!
wait_file "$HOME/ready" 30 || { cat "$work/launcher.log" >&2; fail "the page never became ready"; }
kept_pid=$launcher_pid
sleep 3

echo "Zoralt under Wayland (headless sway $(sway --version | cut -d' ' -f3) with XWayland), $(date -u '+%Y-%m-%d %H:%M UTC'), load average $(load_average), $(nproc) cores"

# 1. Presses on the seat's keyboard, timed from before the key to the file's growth: the
# launcher's trace line for the panel getting the keyboard, and the trivial program's line for the
# yardstick.
python3 - "$work/sway/keys" "$work/sway/keys-done" "$rounds" "$work/sway/yardstick" "$HOME/trace" <<'PY'
import os, statistics, sys, time
requests, done, rounds, yardstick, trace = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
keyboard = open(requests, "w")

def size(path):
    return os.path.getsize(path) if os.path.exists(path) else 0

def wait_for(path, before, text, start):
    while text not in (open(path).read()[before:] if os.path.exists(path) else ""):
        if time.monotonic() - start > 10:
            sys.exit(f"nothing written to {path}")
        time.sleep(0.001)

def press(combination, path=done, text="\n"):
    before, before_done = size(path), size(done)
    start = time.monotonic()
    keyboard.write(combination + "\n")
    keyboard.flush()
    wait_for(path, before, text, start)
    elapsed = (time.monotonic() - start) * 1000
    wait_for(done, before_done, "\n", start)
    return elapsed

shown, yard = [], []
for _ in range(rounds):
    shown.append(press("alt+space", trace, "focus-gained"))
    time.sleep(0.3)
    press("alt+space")
    time.sleep(0.3)
for _ in range(rounds):
    yard.append(press("alt+y", yardstick))
    time.sleep(0.1)
def line(label, values):
    values = sorted(values)
    p90 = values[int(len(values) * 0.9 + 0.5) - 1]
    print(f"{label}: median {statistics.median(values):.1f}  min {values[0]:.1f}  p90 {p90:.1f}  "
          f"max {values[-1]:.1f}  (n={len(values)})")
line("1. key -> panel shown with the keyboard (ms, goal median <= 100)", shown)
line("   yardstick: key -> a bound trivial program ran (ms)", yard)
PY

copy_latency "2. wl-copy -> entry in the history file" "$XDG_DATA_HOME/app.kelvane.zoralt/zor_clipboard.json" \
    "$copies" wl-copy --foreground
sleep "$settle_seconds"
idle_cpu "3. hidden idle" "$idle_seconds"
