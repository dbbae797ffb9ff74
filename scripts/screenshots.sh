#!/usr/bin/env bash
# Photographs the real launcher window on a private X server, in a temporary home with a few
# files: an empty query, a file search, a "kill" list, a colour, the clipboard and snippet views,
# the snippet editor with a message and the settings dialog. Usage: scripts/screenshots.sh [out-dir]
# (builds first; the pictures are written to out-dir, by default a new folder it prints).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$(mktemp -d /tmp/zoralt-shots-XXXXXX)}"
mkdir -p "$out"
[[ -x "$root/build/zoralt" ]] || "$root/scripts/build.sh"

work=$(mktemp -d /tmp/zoralt-shots-work-XXXXXX)
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_STATE_HOME="$work/home/.local/state" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME/Documents/Reports" "$HOME/Desktop" "$HOME/Downloads" "$XDG_RUNTIME_DIR" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
head -c 1300000 /dev/zero >"$HOME/Documents/Quarterly report.pdf"
head -c 48000 /dev/zero >"$HOME/Documents/Reports/report-draft.docx"
head -c 9000 /dev/zero >"$HOME/Downloads/expense report <2026> & \"final\".xlsx"
printf 'notes\n' >"$HOME/Desktop/reporting ideas.txt"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 2>"$work/xvfb.log" &
xvfb=$!
exec 3>&-
cleanup() { kill "${app:-}" "${sleeper:-}" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; wait 2>/dev/null || true; }
trap cleanup EXIT
wait_for() { for _ in $(seq 300); do [[ -s $1 ]] && return 0; sleep 0.1; done; echo "screenshots: $2 did not start (see $work)" >&2; exit 1; }
wait_for "$work/display" Xvfb
export DISPLAY=":$(head -n1 "$work/display")"
(exec -a zoralt-shot-sleeper sleep 600) &
sleeper=$!

ZORALT_READY_FILE="$work/ready" "$root/build/zoralt" --minimized 2>"$work/zoralt.log" &
app=$!
wait_for "$work/ready" zoralt
# The window itself: without a compositor the root window does not show a 32-bit window's pixels.
window=""
for _ in $(seq 100); do
  for id in $(xdotool search --name '^Zoralt$' 2>/dev/null); do
    [[ "$(xdotool getwindowgeometry "$id" 2>/dev/null)" == *"Geometry: 680x450"* ]] && window=$id
  done
  [[ -n $window ]] && break
  sleep 0.1
done
[[ -n $window ]] || { echo "screenshots: no launcher window" >&2; exit 1; }
shot() { sleep "${2:-0.6}"; import -window "$window" "$out/$1.png"; }

# The pointer stays outside the window, or the row under it would take the selection.
xdotool mousemove 0 0
xdotool key alt+space
# The first frame takes a while with fresh font and shader caches: wait until the frame is drawn.
for _ in $(seq 200); do
  pixel=$(import -window "$window" png:- 2>/dev/null | convert png:- -format '%[pixel:p{100,30}]' info: 2>/dev/null || true)
  [[ -n $pixel && $pixel != 'gray(0)' && $pixel != 'black' ]] && break
  sleep 0.1
done
shot empty-query
xdotool type --delay 40 'report'
shot search-report 1.2
xdotool key Down Down
shot search-report-selected 0.4
xdotool key ctrl+a BackSpace
xdotool type --delay 40 'kill sleep'
shot kill-sleep 1.0
xdotool key ctrl+a BackSpace
xdotool type --delay 40 '#3b82f6'
shot color 0.6
# Two texts copied by another program, recorded by the launcher, then the other modes and dialogs.
for text in 'https://example.com/invoice/2026' 'const total = items.reduce((a, b) => a + b, 0);'; do
  printf '%s' "$text" | xclip -selection clipboard >/dev/null 2>&1
  sleep 0.8
done
xdotool key ctrl+a BackSpace Tab
shot clipboard 0.8
xdotool key Tab
shot snippets 0.8
# "+ New Snippet" (top right of the view), then a trigger without its "!": the editor's message.
xdotool mousemove --window "$window" 600 85 click 1
sleep 0.4
xdotool type --delay 40 'Mail'
xdotool key Tab ctrl+a
xdotool type --delay 40 'Mail'
xdotool key Tab
xdotool type --delay 40 'Dear team,'
xdotool key shift+Tab Return
shot editor-message 0.6
# From the trigger field to "Cancel": the keys belong to the dialog while it is open.
xdotool mousemove 0 0
xdotool key Tab Tab Return
xdotool key Tab ctrl+a BackSpace
xdotool type --delay 40 'configure'
sleep 0.4
# The last row is "Configure Global Shortcut" (the web searches come before it).
xdotool key Up Return
shot settings 0.8
echo "screenshots: $out"
