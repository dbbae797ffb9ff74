#!/usr/bin/env bash
# search_computer against fd on the same generated home tree, one process per search.
# usage: bench/search_vs_fd.sh [build-dir]    (default: <repo>/build)
# Needs python3, hyperfine and fd-find; the generator lives in shared/ beside the repository.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
generator=$repo/../shared/bench/gen_home_tree.py
call=$build/zoralt-call

for tool in python3 hyperfine fdfind; do
    command -v "$tool" >/dev/null || { echo "search_vs_fd: $tool is not installed" >&2; exit 1; }
done
[[ -f $generator ]] || { echo "search_vs_fd: no generator at $generator" >&2; exit 1; }
[[ -x $call ]] || { echo "search_vs_fd: build zoralt-call first ($call)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home=$work/home

# The tree becomes the home folder, so the default XDG user folders are its five roots. Every
# XDG variable points inside it: the search must not see, nor write to, the real user's files.
python3 "$generator" "$home"
export HOME=$home
export XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_CACHE_HOME=$home/.cache
export XDG_DATA_DIRS=$home/.local/system-share XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_DATA_DIRS" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cat > "$XDG_CONFIG_HOME/user-dirs.dirs" <<'DIRS'
XDG_DESKTOP_DIR="$HOME/Desktop"
XDG_DOWNLOAD_DIR="$HOME/Downloads"
XDG_DOCUMENTS_DIR="$HOME/Documents"
XDG_PICTURES_DIR="$HOME/Pictures"
XDG_VIDEOS_DIR="$HOME/Videos"
DIRS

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
