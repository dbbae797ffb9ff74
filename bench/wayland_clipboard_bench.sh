#!/usr/bin/env bash
# The clipboard monitor of the real launcher under a Wayland session (hidden, in a private
# headless sway, temporary home), watching natively through data-control:
#   1. from a copy in a native program (wl-copy) to the entry in the history file, COPIES (30)
#      times (goal: 95th percentile within 400 ms);
#   2. hidden and idle for IDLE_SECONDS (30): CPU of the launcher and its web view processes
#      (goal <= 0.1 % of one core).
# usage: bench/wayland_clipboard_bench.sh [build-dir]   (default <repo>/build; needs its zoralt and host_keeper)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_init wayland_clipboard_bench "${1:-}"
idle_seconds=${IDLE_SECONDS:-30}
copies=${COPIES:-30}
need_built "$build/zoralt" "$keeper"
need_tools sway Xwayland xhost wl-copy python3

use_home "$work/home"
history=$XDG_DATA_HOME/app.kelvane.zoralt/zor_clipboard.json
start_sway
start_kept launcher "$build/zoralt" --minimized
wait_file "$work/launcher/ready" 30 || { cat "$work/launcher/output" >&2; fail "the page never became ready"; }
sleep 3

echo "Zoralt clipboard monitor under Wayland (headless sway $(sway --version | cut -d' ' -f3)), $(date -u '+%Y-%m-%d %H:%M UTC'), load average $(load_average), $(nproc) cores"
result=$(python3 "$repo/bench/host/copy_to_history.py" "$history" "$copies" wl-copy --foreground)
python3 -c '
import json, sys
r = json.loads(sys.argv[1])
print("1. wl-copy -> entry in the history file (ms, goal p95 <= 400): median %.1f  p95 %.1f  max %.1f  (n=%d, missed %d)" % (
    r["median_ms"], r["p95_ms"], r["max_ms"], r["copies"], r["missed"]))' "$result"
# The last copy's reads are over within a cycle; let it pass before measuring.
sleep 3
mapfile -t processes < <(process_tree "$kept_pid")
before=$(cpu_ticks "${processes[@]}")
sleep "$idle_seconds"
after=$(cpu_ticks "${processes[@]}")
hz=$(getconf CLK_TCK)
python3 -c "print('2. hidden idle (%% of a core, goal <= 0.1): %.3f %%  (%d ticks of 1/%d s over %d s, %d processes)' % (($after - $before) * 100.0 / $hz / $idle_seconds, $after - $before, $hz, $idle_seconds, ${#processes[@]}))"
