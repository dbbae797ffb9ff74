#!/usr/bin/env bash
# The clipboard monitor in the real launcher (hidden, on a private Xvfb, temporary home):
#   1. from a copy in another program to the entry in the history file, COPIES (40) times
#      (goal: 95th percentile within 400 ms);
#   2. hidden and idle for IDLE_SECONDS (60) while another program holds a 10 MB text on the
#      clipboard: CPU of the launcher and its web view processes (goal <= 0.1 % of one core).
# usage: bench/clipboard_bench.sh [build-dir]     (default <repo>/build; needs its zoralt)
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
idle_seconds=${IDLE_SECONDS:-60}
copies=${COPIES:-40}
[[ -x $build/zoralt ]] || { echo "clipboard_bench: build zoralt first" >&2; exit 1; }

work=$(mktemp -d /tmp/zoralt-clipboard-bench-XXXXXX)
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/run DBUS_SESSION_BUS_ADDRESS=disabled:
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
history=$XDG_DATA_HOME/app.kelvane.zoralt/zor_clipboard.json
pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 2>"$work/xvfb.log" &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

ZORALT_READY_FILE=$work/ready "$build/zoralt" --minimized 2>"$work/zoralt.log" &
launcher=$!
pids+=("$launcher")
for _ in $(seq 300); do [[ -e $work/ready ]] && break; sleep 0.1; done
sleep 3

# The launcher and every process below it.
tree() { local pid=$1; echo "$pid"; for child in $(pgrep -P "$pid"); do tree "$child"; done; }
# User and system time (clock ticks) of the given processes, threads that have ended included: a
# sum over the live threads' schedstat would lose the time of every thread that ended meanwhile.
cpu_ticks() { local total=0 pid fields; for pid in "$@"; do
    read -r -a fields <<<"$(sed 's/.*) //' "/proc/$pid/stat")"
    total=$((total + fields[11] + fields[12])); done; echo "$total"; }

echo "Zoralt clipboard monitor, $(date -u '+%Y-%m-%d %H:%M UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
result=$(python3 "$repo/bench/host/copy_to_history.py" "$history" "$copies")
python3 -c '
import json, sys
r = json.loads(sys.argv[1])
print("1. copy -> entry in the history file (ms, goal p95 <= 400): median %.1f  p95 %.1f  max %.1f  (n=%d, missed %d)" % (
    r["median_ms"], r["p95_ms"], r["max_ms"], r["copies"], r["missed"]))' "$result"
python3 -c 'import sys; sys.stdout.write("x" * (10 << 20))' >"$work/large.txt"
xclip -quiet -selection clipboard -i "$work/large.txt" >/dev/null 2>&1 &
pids+=($!)
# The first read of the new text happens within a cycle; let it pass before measuring.
sleep 3
mapfile -t processes < <(tree "$launcher")
before=$(cpu_ticks "${processes[@]}")
sleep "$idle_seconds"
after=$(cpu_ticks "${processes[@]}")
hz=$(getconf CLK_TCK)
python3 -c "print('2. hidden idle, 10 MB text held (%% of a core, goal <= 0.1): %.3f %%  (%d ticks of 1/%d s over %d s, %d processes)' % (($after - $before) * 100.0 / $hz / $idle_seconds, $after - $before, $hz, $idle_seconds, ${#processes[@]}))"
grep -q '"char_count": 10485760' "$history" && echo "   the 10 MB text was recorded once" || echo "   the 10 MB text is not in the history"

