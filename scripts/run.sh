#!/usr/bin/env bash
# Sets up, builds and starts Zoralt in the current desktop session. Arguments go to the launcher.
# With no display (a headless machine), it starts a private one, opens the panel with the
# shortcut and writes a screenshot to a path it prints.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" zoralt zoralt-call

if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$root/build/zoralt" "$@"
fi

work=$(mktemp -d /tmp/zoralt-run-XXXXXX)
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 2>"$work/xvfb.log" &
xvfb=$!
exec 3>&-
wait_for() { for _ in $(seq 150); do [[ -s $1 ]] && return 0; sleep 0.1; done; echo "run: $2 did not start (see $work)" >&2; exit 1; }
wait_for "$work/display" Xvfb
export DISPLAY=":$(head -n1 "$work/display")"
ZORALT_READY_FILE="$work/ready" "$root/build/zoralt" --minimized "$@" 2>"$work/zoralt.log" &
app=$!
wait_for "$work/ready" zoralt
# The pointer starts in the middle of the screen, where hovering would select a row.
xdotool mousemove 0 0
xdotool key alt+space
sleep 0.5
import -window root "$work/screenshot.png"
echo "screenshot: $work/screenshot.png"
kill "$app"; wait "$app" || true
kill "$xvfb"; wait "$xvfb" || true
