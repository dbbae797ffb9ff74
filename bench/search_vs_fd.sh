#!/usr/bin/env bash
# search_computer against fd on the same generated home tree, one process per search.
# usage: bench/search_vs_fd.sh [build-dir]    (default: <repo>/build)
# Needs python3, hyperfine and fd-find; the generator lives in shared/ beside the repository
# (elsewhere: HOME_TREE_GENERATOR=<path>).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_init search_vs_fd "${1:-}"

call=$build/zoralt-call

need_tools python3 hyperfine fdfind
need_home_tree_generator
need_built "$call"

home=$work/home

# The tree becomes the home folder, so the default XDG user folders are its five roots. Every
# XDG variable points inside it: the search must not see, nor write to, the real user's files.
python3 "$home_tree_generator" "$home"
use_home "$home" "$home/.local/system-share"
mkdir -p "$XDG_DATA_DIRS"
write_user_dirs

roots=("$home/Desktop" "$home/Downloads" "$home/Documents" "$home/Pictures" "$home/Videos")
echo "entries below the five roots: $(find "${roots[@]}" -mindepth 1 | wc -l)"
echo "zoralt-call finds: $("$call" search_computer '{"query":"report"}' | python3 -c 'import json,sys; print(len(json.load(sys.stdin)))') records"

hyperfine --warmup 5 --min-runs 30 --export-json "$work/hyperfine.json" \
    -n zoralt-call "$(printf '%q ' "$call" search_computer '{"query":"report"}')" \
    -n fd "$(printf '%q ' fdfind --max-depth 4 -i report "${roots[@]}")"

python3 - "$work/hyperfine.json" <<'PY'
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
ours, fd = runs["zoralt-call"]["median"], runs["fd"]["median"]
print(f"median zoralt-call {ours * 1000:.1f} ms, fd {fd * 1000:.1f} ms, ratio {ours / fd:.2f}")
PY
