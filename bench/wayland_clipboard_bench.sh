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
copy_latency "1. wl-copy -> entry in the history file" "$history" "$copies" wl-copy --foreground
# The last copy's reads are over within a cycle; let it pass before measuring.
sleep 3
idle_cpu "2. hidden idle" "$idle_seconds"
