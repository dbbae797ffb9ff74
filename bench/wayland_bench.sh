#!/usr/bin/env bash
# The launcher in a Wayland session (headless sway, with XWayland) against its goals:
#   1. key -> panel shown and focused: Alt+Space pressed on a keyboard of the seat, bound by the
#      compositor to `zoralt-call toggle_spotlight` (median, goal <= 100 ms); beside it the
#      yardstick, the same key path to a binding that runs a trivial program
#   2. hidden and idle: CPU of the launcher and its web view processes (goal <= 0.1 % of a core,
#      as on X11)
#
# usage: bench/wayland_bench.sh [build-dir]        (default: <repo>/build)
# Knobs (environment): ROUNDS=30 presses, IDLE_SECONDS=30, SETTLE_SECONDS=20.
# Needs: sway, swaymsg and python3, and the build's programs:
#   cmake --build build --target zoralt zoralt-call wayland-keys host_keeper
# sway refuses root: run as root, the session and the launcher run as "nobody", from copies of
# the programs in a folder of that user's. Everything lives in a temporary folder; nothing leaves
# the machine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_init wayland_bench "${1:-}"

rounds=${ROUNDS:-30}
idle_seconds=${IDLE_SECONDS:-30}
settle_seconds=${SETTLE_SECONDS:-20}
keys=$build/tests/wayland-keys
need_built "$build/zoralt" "$build/zoralt-call" "$keys"
need_tools sway swaymsg python3 setpriv

# The session's user and its folder: nobody when run as root.
session=$work/session
mkdir -p "$session/run" "$session/bin" "$session/home/.local/share/app.kelvane.zoralt"
cp "$build/zoralt" "$build/zoralt-call" "$session/bin/"
as_user=()
if ((EUID == 0)); then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    chmod 711 "$work"
fi
cat >"$session/home/.local/share/app.kelvane.zoralt/zor_config.json" <<'JSON'
{"shortcut": "Alt+Space", "hide_on_blur": true, "theme": "system", "autostart": false}
JSON
cat >"$session/config" <<CONFIG
xwayland enable
output HEADLESS-1 resolution 1920x1080
bindsym Mod1+space exec $session/bin/zoralt-call toggle_spotlight
bindsym Mod1+y exec date +%s.%N >> $session/yardstick
exec env > $session/env.part && mv $session/env.part $session/env
CONFIG
((EUID == 0)) && chown -R nobody:nogroup "$session"
chmod 700 "$session/run"

env -i PATH="$PATH" HOME="$session/home" XDG_RUNTIME_DIR="$session/run" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "${as_user[@]}" sway -c "$session/config" \
    >"$work/sway.log" 2>&1 &
keep_child $!
wait_file "$session/env" 20 || { cat "$work/sway.log" >&2; fail "sway did not start"; }
export XDG_RUNTIME_DIR=$session/run
WAYLAND_DISPLAY=$(sed -n 's/^WAYLAND_DISPLAY=//p' "$session/env")
SWAYSOCK=$(sed -n 's/^SWAYSOCK=//p' "$session/env")
x_display=$(sed -n 's/^DISPLAY=//p' "$session/env")
export WAYLAND_DISPLAY SWAYSOCK

home=$session/home
env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$session/run" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" \
    DISPLAY="$x_display" DBUS_SESSION_BUS_ADDRESS=disabled: NO_AT_BRIDGE=1 ZORALT_READY_FILE="$home/ready" \
    "${as_user[@]}" "$session/bin/zoralt" --autostart >"$work/launcher.log" 2>&1 &
keep_child $!
wait_file "$home/ready" 30 || { cat "$work/launcher.log" >&2; fail "the page never became ready"; }
launcher_pid=$(pgrep -n -f "^$session/bin/zoralt --autostart") || fail "no launcher process"
load_before=$(load_average)

# 1. Presses, timed from before the key to sway's focus event for the panel (and to its close
# event for the press that hides it); the yardstick from before the key to the trivial program's
# line.
python3 - "$keys" "$rounds" "$session/yardstick" >"$work/presses" <<'PY'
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
        start_index = len(seen)
    start = time.monotonic()
    subprocess.run([keys, combination], check=True)
    with arrived:
        ok = arrived.wait_for(lambda: any(c == change and n == "Zoralt" for _, c, n in seen[start_index:]), 10)
        if not ok:
            sys.exit(f"no {change} event for the panel")
        stamp = next(s for s, c, n in seen[start_index:] if c == change and n == "Zoralt")
    return (stamp - start) * 1000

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
def line(name, values):
    values = sorted(values)
    p90 = values[int(len(values) * 0.9 + 0.5) - 1]
    print(f"{name} median {statistics.median(values):.1f}  min {values[0]:.1f}  p90 {p90:.1f}  max {values[-1]:.1f}  (n={len(values)})")
line("shown", shown)
line("hidden", hidden)
line("yardstick", yard)
PY

row_width=58
section=1
row "1. key -> panel shown+focused (ms, goal <= 100)" "$(sed -n 's/^shown //p' "$work/presses")"
row "   key -> panel hidden (ms)" "$(sed -n 's/^hidden //p' "$work/presses")"
row "   yardstick: key -> a bound trivial program ran (ms)" "$(sed -n 's/^yardstick //p' "$work/presses")"

# 2. Idle CPU of the hidden launcher and its helpers, once the presses have settled.
sleep "$settle_seconds"
mapfile -t tree < <(process_tree "$launcher_pid")
ticks_before=$(cpu_ticks "${tree[@]}")
start=$EPOCHREALTIME
sleep "$idle_seconds"
end=$EPOCHREALTIME
ticks_after=$(cpu_ticks "${tree[@]}")
section=2
row "2. hidden idle CPU (% of a core, goal <= 0.1)" \
    "$(awk -v t=$((ticks_after - ticks_before)) -v hz="$(getconf CLK_TCK)" -v a="$start" -v b="$end" -v p="${#tree[@]}" \
        'BEGIN { printf "%.3f %% (%d ticks of 1/%d s over %.1f s, %d processes)", 100 * t / hz / (b - a), t, hz, b - a, p }')"

echo
printf 'wayland_bench, %s, headless sway %s with XWayland, %s cores\n' "$(date -u '+%F %H:%M UTC')" \
    "$(sway --version | awk '{ print $3 }')" "$(nproc)"
printf 'load average before %s, after %s\n\n' "$load_before" "$(load_average)"
sort -s -t$'\t' -k1,1n "$work/results" | cut -f2-
