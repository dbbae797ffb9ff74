#!/usr/bin/env bash
# The search's walk over the generated home tree with the Windows build under Wine (the Win32
# walk: FindFirstFileExW) and with the Linux build, on the same tree in the same run, one process
# per walk: walk_roots with the five roots, and without them for what starting it costs there.
# Then search_computer as the user meets it, whose Windows side also waits for the catalogue
# (PowerShell's start-apps query under Wine).
# usage: bench/windows_walk.sh [linux-build-dir] [windows-build-dir]
#        (defaults: <repo>/build and <repo>/build-windows)
# Needs python3, hyperfine, wine64 and tini (scripts/setup.sh --windows); the Wine prefix is made
# in the temporary folder (about 15 s).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_init windows_walk "${1:-}"
windows_build=$(cd "${2:-$repo/build-windows}" && pwd)

call=$build/zoralt-call
call_exe=$windows_build/zoralt-call.exe
walk=$build/bench/walk_roots
walk_exe=$windows_build/walk_roots.exe
need_tools python3 hyperfine tini
[[ -x /usr/lib/wine/wine64 ]] || fail "wine64 is not installed (scripts/setup.sh --windows)"
need_home_tree_generator
need_built "$call" "$call_exe" "$walk" "$walk_exe"

# The tree becomes the Wine session's home, whose five folders are both the XDG user folders of
# the Linux program and the known folders of the Windows one.
session=$work/wine
python3 "$home_tree_generator" "$session/home"
mkdir -p "$session/home/.local/system-share"

query='{"query":"report"}'
# The session's part as a file: Wine programs must not inherit a script that bash reads from stdin.
cat >"$work/session.sh" <<'SESSION'
set -euo pipefail
call=$1 call_exe=$2 walk=$3 walk_exe=$4 query=$5 work=$6
export XDG_DATA_DIRS=$HOME/.local/system-share  # no system applications: the same catalogue
roots=("$HOME/Desktop" "$HOME/Downloads" "$HOME/Documents" "$HOME/Pictures" "$HOME/Videos")
windows_roots=()
for root in "${roots[@]}"; do windows_roots+=("Z:${root//\//\\}"); done
echo "entries below the five roots: $(find "${roots[@]}" -mindepth 1 | wc -l)"
count() { python3 -c 'import json,sys; print(len(json.load(sys.stdin)))'; }
# Through a file: Wine's background processes may hold a pipe open after the program ends.
wine64 "$call_exe" search_computer "$query" </dev/null >"$work/windows.json" 2>/dev/null
echo "records found: linux $("$call" search_computer "$query" | count), windows $(count <"$work/windows.json")"
wine64 "$walk_exe" report "${windows_roots[@]}" </dev/null >"$work/walked" 2>/dev/null
echo "matches walked: linux $("$walk" report "${roots[@]}"), windows $(tr -d '\r' <"$work/walked")"
hyperfine --warmup 3 --min-runs 15 --export-json "$work/hyperfine.json" \
  -n linux-walk "$(printf '%q ' "$walk" report "${roots[@]}")" \
  -n linux-walk-start "$(printf '%q ' "$walk" report)" \
  -n wine-walk "$(printf '%q ' wine64 "$walk_exe" report "${windows_roots[@]}")" \
  -n wine-walk-start "$(printf '%q ' wine64 "$walk_exe" report)" \
  -n linux-search "$(printf '%q ' "$call" search_computer "$query")" \
  -n linux-start "$(printf '%q ' "$call" get_app_version)" \
  -n wine-search "$(printf '%q ' wine64 "$call_exe" search_computer "$query")" \
  -n wine-start "$(printf '%q ' wine64 "$call_exe" get_app_version)"
SESSION
"$repo/scripts/windows/wine-session" "$session" bash "$work/session.sh" "$call" "$call_exe" "$walk" "$walk_exe" "$query" \
  "$work" </dev/null

python3 - "$work/hyperfine.json" <<'PY'
import json, sys
m = {r["command"]: r["median"] * 1000 for r in json.load(open(sys.argv[1]))["results"]}
for what, start in (("walk", "walk-start"), ("search", "start")):
    linux = m[f"linux-{what}"] - m[f"linux-{start}"]
    wine = m[f"wine-{what}"] - m[f"wine-{start}"]
    print(f"median {what} minus start: linux {linux:.1f} ms, windows under wine {wine:.1f} ms, ratio {wine / linux:.2f}")
PY
