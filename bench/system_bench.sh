#!/usr/bin/env bash
# get_running_processes through zoralt-call against ps, with about 500 processes running.
# usage: bench/system_bench.sh [build-dir]    (default: <repo>/build)
# Needs hyperfine. Starts the extra processes itself (sleep children) and kills and reaps them.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
call=$build/zoralt-call
target=500

command -v hyperfine >/dev/null || { echo "system_bench: hyperfine is not installed" >&2; exit 1; }
[[ -x $call ]] || { echo "system_bench: build zoralt-call first ($call)" >&2; exit 1; }

work=$(mktemp -d)
children=()
cleanup() {
    # Quietly: the shell would report each killed child.
    exec 2>/dev/null
    ((${#children[@]})) && kill -KILL "${children[@]}"
    wait || true
    rm -rf "$work"
}
trap cleanup EXIT

# zoralt-call reads its settings and catalogue from the XDG folders: point them all at a
# temporary home, so the run neither sees nor changes the real user's files.
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

running=$(find /proc -maxdepth 1 -name '[0-9]*' | wc -l)
for ((i = running; i < target; ++i)); do
    sleep 600 &
    children+=($!)
done
echo "processes running: $(find /proc -maxdepth 1 -name '[0-9]*' | wc -l)"
echo "zoralt-call lists: $("$call" get_running_processes | grep -o '"pid"' | wc -l) records"

hyperfine --warmup 5 --min-runs 50 --shell=bash \
    -n zoralt-call "$(printf '%q ' "$call" get_running_processes)" \
    -n ps "ps -eo pid,comm,rss --sort=-rss | head -21"
