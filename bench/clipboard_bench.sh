#!/usr/bin/env bash
# The clipboard monitor in the real launcher (hidden, on a private Xvfb, temporary home):
#   1. from a copy in another program to the entry in the history file, COPIES (40) times
#      (goal: 95th percentile within 400 ms);
#   2. hidden and idle for IDLE_SECONDS (60) while another program holds a 4 MiB text on the
#      clipboard, the largest the history keeps (recorded once, then never read again while it
#      stays): CPU of the launcher and its web view processes (goal <= 0.1 % of one core).
# usage: bench/clipboard_bench.sh [build-dir]     (default <repo>/build; needs its zoralt and host_keeper)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_init clipboard_bench "${1:-}"
idle_seconds=${IDLE_SECONDS:-60}
copies=${COPIES:-40}
need_built "$build/zoralt" "$keeper"
need_tools Xvfb xclip python3

use_home "$work/home"
history=$XDG_DATA_HOME/app.kelvane.zoralt/zor_clipboard.json
start_xvfb 1280x800x24
start_kept launcher "$build/zoralt" --minimized
wait_file "$work/launcher/ready" 30 || { cat "$work/launcher/output" >&2; fail "the page never became ready"; }
sleep 3

echo "Zoralt clipboard monitor, $(date -u '+%Y-%m-%d %H:%M UTC'), load average $(load_average), $(nproc) cores"
copy_latency "1. copy -> entry in the history file" "$history" "$copies"
python3 -c 'import sys; sys.stdout.write("x" * (4 << 20))' >"$work/large.txt"
xclip -quiet -selection clipboard -i "$work/large.txt" >/dev/null 2>&1 &
keep_child $!
# The first read of the new text happens within a cycle; let it pass before measuring.
sleep 3
idle_cpu "2. hidden idle, 4 MiB text held" "$idle_seconds"
count=$(grep -c '"char_count": 4194304' "$history" || true)
echo "   the 4 MiB text is in the history $count time(s) (goal: once)"

