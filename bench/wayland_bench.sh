#!/usr/bin/env bash
# The launcher in a Wayland session (a private headless sway, with XWayland) against its goals:
#   1. key -> panel shown and focused: Alt+Space pressed on a keyboard of the seat, bound by the
#      compositor to `zoralt-call toggle_spotlight` (median, goal <= 100 ms); beside it the
#      yardstick, the same key path to a binding that runs a trivial program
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
keys=$build/tests/wayland-keys
need_built "$build/zoralt" "$build/zoralt-call" "$keys"
need_tools sway swaymsg xhost wl-copy python3

use_home "$work/home"
write_launcher_settings
mkdir -p "$work/bin"
cp "$build/zoralt" "$build/zoralt-call" "$work/bin/"
start_sway "bindsym Mod1+space exec $work/bin/zoralt-call toggle_spotlight
bindsym Mod1+y exec date +%s.%N >> $work/sway/yardstick"
runtime=$work/sway/run
((EUID == 0)) && chown -R nobody:nogroup "$HOME"

XDG_RUNTIME_DIR=$runtime ZORALT_READY_FILE=$HOME/ready "${sway_user[@]}" "$work/bin/zoralt" --autostart \
    >"$work/launcher.log" 2>&1 &
keep_child $!
launcher_pid=$!
wait_file "$HOME/ready" 30 || { cat "$work/launcher.log" >&2; fail "the page never became ready"; }
kept_pid=$launcher_pid
sleep 3

echo "Zoralt under Wayland (headless sway $(sway --version | cut -d' ' -f3) with XWayland), $(date -u '+%Y-%m-%d %H:%M UTC'), load average $(load_average), $(nproc) cores"

# 1. Presses, timed from before the key to sway's focus event for the panel (and to its close
# event for the press that hides it); the yardstick from before the key to the trivial program's
# line.
python3 - "$keys" "$rounds" "$work/sway/yardstick" <<'PY'
import json, os, statistics, subprocess, sys, threading, time
keys, rounds, yardstick = sys.argv[1], int(sys.argv[2]), sys.argv[3]
events = subprocess.Popen(["swaymsg", "-m", "-r", "-t", "subscribe", '["window"]'],
                          stdout=subprocess.PIPE, text=True)
seen = []
arrived = threading.Condition()
def read():
    for line in events.stdout:
        stamp = time.monotonic()
        try:
            event = json.loads(line)
        except ValueError:
            continue
        with arrived:
            seen.append((stamp, event.get("change"), event.get("container", {}).get("name")))
            arrived.notify_all()
threading.Thread(target=read, daemon=True).start()
time.sleep(0.5)  # the subscription is live before the first press

def press_until(combination, change):
    with arrived:
        first = len(seen)
    start = time.monotonic()
    subprocess.run([keys, combination], check=True)
    with arrived:
        if not arrived.wait_for(lambda: any(c == change and n == "Zoralt" for _, c, n in seen[first:]), 10):
            sys.exit(f"no {change} event for the panel")
        return (next(s for s, c, n in seen[first:] if c == change and n == "Zoralt") - start) * 1000

shown, hidden, yard = [], [], []
for _ in range(rounds):
    shown.append(press_until("alt+space", "focus"))
    time.sleep(0.3)
    hidden.append(press_until("alt+space", "close"))
    time.sleep(0.3)
for _ in range(rounds):
    before = os.path.getsize(yardstick) if os.path.exists(yardstick) else 0
    start = time.monotonic()
    subprocess.run([keys, "alt+y"], check=True)
    while not os.path.exists(yardstick) or os.path.getsize(yardstick) == before:
        time.sleep(0.001)
    yard.append((time.monotonic() - start) * 1000)
    time.sleep(0.1)
events.terminate()
def line(label, values):
    values = sorted(values)
    p90 = values[int(len(values) * 0.9 + 0.5) - 1]
    print(f"{label}: median {statistics.median(values):.1f}  min {values[0]:.1f}  p90 {p90:.1f}  "
          f"max {values[-1]:.1f}  (n={len(values)})")
line("1. key -> panel shown and focused (ms, goal median <= 100)", shown)
line("   key -> panel hidden (ms)", hidden)
line("   yardstick: key -> a bound trivial program ran (ms)", yard)
PY

copy_latency "2. wl-copy -> entry in the history file" "$XDG_DATA_HOME/app.kelvane.zoralt/zor_clipboard.json" \
    "$copies" wl-copy --foreground
sleep "$settle_seconds"
idle_cpu "3. hidden idle" "$idle_seconds"
