#!/usr/bin/env bash
# The clipboard history at its size bound (16 MiB: three 4 MiB texts and 97 copies of ~40 KB,
# written by bench/host/full_history.py): zoralt-call answering get_clipboard_history (loading the
# file and answering the whole history as JSON) and search_clipboard for a query that matches
# nothing (every entry lower-cased and scanned), against get_app_version, which loads the
# history too but answers nothing of it, and get_app_version with no history at all.
# usage: bench/history_bench.sh [build-dir]     (default <repo>/build; needs its zoralt-call and hyperfine)
# Knobs: RUNS=20. Runs in a temporary home; no launcher is running there, so each call is in process.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
runs=${RUNS:-20}
[[ -x $build/zoralt-call ]] || { echo "history_bench: build zoralt-call first" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "history_bench: needs hyperfine" >&2; exit 1; }

work=$(mktemp -d /tmp/zoralt-history-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/run DBUS_SESSION_BUS_ADDRESS=disabled:
mkdir -p "$XDG_DATA_HOME/app.kelvane.zoralt" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
history=$XDG_DATA_HOME/app.kelvane.zoralt/zor_clipboard.json
python3 "$repo/bench/host/full_history.py" "$history"

echo "Zoralt clipboard history at its bound, $(date -u '+%Y-%m-%d %H:%M UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
printf '   get_clipboard_history answers %s entries, %.2f MiB of JSON\n' \
    "$("$build/zoralt-call" get_clipboard_history | python3 -c 'import json, sys; print(len(json.load(sys.stdin)))')" \
    "$("$build/zoralt-call" get_clipboard_history | wc -c | awk '{print $1 / 1048576}')"
mkdir -p "$work/empty"
hyperfine --runs "$runs" --warmup 3 -N --export-json "$work/times.json" \
    "env XDG_DATA_HOME=$work/empty $build/zoralt-call get_app_version" \
    "$build/zoralt-call get_app_version" \
    "$build/zoralt-call get_clipboard_history" \
    "$build/zoralt-call search_clipboard '{\"query\":\"zzzz-no-match\"}'" >/dev/null 2>"$work/hyperfine.txt"
python3 - "$work/times.json" <<'PY'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
base = statistics.median(results[0]["times"])
names = ["get_app_version, no history", "get_app_version", "get_clipboard_history", "search_clipboard (no match)"]
print(f"   {'zoralt-call':<30} {'median ms':>9} {'min ms':>7}  {'over no history':>15}")
for name, r in zip(names, results):
    median = statistics.median(r["times"])
    print(f"   {name:<30} {median * 1000:9.1f} {min(r['times']) * 1000:7.1f}  {median / base:14.2f}x")
PY
