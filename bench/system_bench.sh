#!/usr/bin/env bash
# get_running_processes through zoralt-call against ps, with about 500 processes running.
# usage: bench/system_bench.sh [build-dir]    (default: <repo>/build)
# Needs hyperfine. Starts the extra processes itself (sleep children) and kills and reaps them.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_init system_bench "${1:-}"

call=$build/zoralt-call
target=500

need_tools hyperfine
need_built "$call"

# zoralt-call reads its settings and catalogue from the XDG folders: point them all at a
# temporary home, so the run neither sees nor changes the real user's files.
use_home "$work/home"

running=$(find /proc -maxdepth 1 -name '[0-9]*' | wc -l)
for ((i = running; i < target; ++i)); do
    sleep 600 &
    keep_child $!
done
echo "processes running: $(find /proc -maxdepth 1 -name '[0-9]*' | wc -l)"
echo "zoralt-call lists: $("$call" get_running_processes | grep -o '"pid"' | wc -l) records"

hyperfine --warmup 5 --min-runs 50 --shell=bash \
    -n zoralt-call "$(printf '%q ' "$call" get_running_processes)" \
    -n ps "ps -eo pid,comm,rss --sort=-rss | head -21"
