#!/usr/bin/env bash
# The launcher under load, on a private Xvfb with no window manager, in a temporary home:
#   1. bridge flood: from inside the page, FLOOD_REQUESTS (10,000) bridge requests posted without
#      awaiting any, a mix of get_app_version and unknown names nope_<i>; every request must get
#      exactly one answer, the right one, in the order sent. USS of the launcher and its web
#      processes idle before, right after and SETTLE_SECONDS (10) later; wall time and rate.
#   2. copy storm: the launcher hidden, another program copies a new text every COPY_INTERVAL_MS
#      (50) for COPY_MINUTES (10). The launcher's CPU, USS and RSS each minute; at the end the
#      history file must hold exactly the newest 100 recorded copies, newest first.
#   3. search while typing on the generated 209k-entry home tree: a fast typist in the search
#      field (the page calls search_computer as the query settles), the shortcut pressed between
#      bursts; press -> shown and focused, and press -> hidden, against the same schedule of
#      presses on the idle launcher in the same run; searches sent and answered, counted in the page;
#      and whether the keys typed just after a show all reach the field.
#
# usage: bench/load_bench.sh [build-dir]        (default: <repo>/build)
# Knobs (environment): FLOOD=1 STORM=1 TYPING=1 (0 skips that run);
#   FLOOD_REQUESTS=10000 FLOOD_ROUNDS=3 SETTLE_SECONDS=10;
#   COPY_MINUTES=10 COPY_INTERVAL_MS=50 COPY_SAMPLE_SECONDS=60;
#   TYPING_BLOCKS=3 BLOCK_SECONDS=10 (idle and typing blocks alternate) KEY_DELAY_MS=60,
#   PROBES=30 (rounds of each check of the keys typed just after a show);
#   RAW_DIR=<folder> keeps each run's JSON.
#
# Needs: Xvfb, python3, WebKitWebDriver and curl (runs 1 and 3), the build's zoralt and
# bench/host_keeper, and a C compiler with the X11 and XTest headers for the two helpers of
# bench/load/ when the build has not made them (cmake --build build --target clipboard_storm
# type_and_toggle). The generator of the home tree lives in shared/ beside the repository.
# Everything runs in temporary homes (HOME and every XDG variable) with the session bus off; the
# only network traffic is to WebKitWebDriver on the loopback interface. Every process started
# here is ended and waited for; the launchers run under host_keeper, which reaps their web
# processes.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
launcher=$build/zoralt
keeper=$build/bench/host_keeper
generator=$repo/../shared/bench/gen_home_tree.py
helpers=$repo/bench/load

run_flood=${FLOOD:-1}
run_storm=${STORM:-1}
run_typing=${TYPING:-1}
flood_requests=${FLOOD_REQUESTS:-10000}
flood_rounds=${FLOOD_ROUNDS:-3}
settle_seconds=${SETTLE_SECONDS:-10}
copy_minutes=${COPY_MINUTES:-10}
copy_interval_ms=${COPY_INTERVAL_MS:-50}
copy_sample_seconds=${COPY_SAMPLE_SECONDS:-60}
typing_blocks=${TYPING_BLOCKS:-3}
block_seconds=${BLOCK_SECONDS:-10}
key_delay_ms=${KEY_DELAY_MS:-60}
probes=${PROBES:-30}
# What the typist types, one query after another, the field cleared in between.
words=(report budget "meeting notes" invoice "q3 report" holiday presentation "tax return")

for program in "$launcher" "$keeper"; do
    [[ -x $program ]] || { echo "load_bench: build $(basename "$program") first ($program)" >&2; exit 1; }
done
for tool in Xvfb python3; do
    command -v "$tool" >/dev/null || { echo "load_bench: $tool is not installed" >&2; exit 1; }
done
if ((run_flood || run_typing)); then
    for tool in WebKitWebDriver curl; do
        command -v "$tool" >/dev/null || { echo "load_bench: $tool is not installed" >&2; exit 1; }
    done
fi
if ((run_typing)) && [[ ! -f $generator ]]; then
    echo "load_bench: no generator at $generator" >&2; exit 1
fi

work=$(mktemp -d /tmp/zoralt-load-bench-XXXXXX)
xvfb_pid=
keepers=()
helper_pids=()
cleanup() {
    local status=$?
    exec 2>/dev/null
    local pid
    # Named pids only: a bare wait would wait for Xvfb too.
    for pid in "${helper_pids[@]}" "${keepers[@]}"; do kill -TERM "$pid" && { wait "$pid" || true; }; done
    [[ -n $xvfb_pid ]] && kill -TERM "$xvfb_pid" && { wait "$xvfb_pid" || true; }
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# ---------------------------------------------------------------------------------------------
# The two X helpers: from the build when it has made them, else compiled here.

# helper NAME LIBRARIES SHARED...: SHARED names the files of bench/common it is built with.
helper() {
    local name=$1 libraries=$2 common=$repo/bench/common
    shift 2
    if [[ -x $build/bench/$name ]]; then
        echo "$build/bench/$name"
        return
    fi
    mkdir -p "$work/bin"
    # shellcheck disable=SC2046,SC2086  # the library list and pkg-config's answer are meant to be split
    cc -O2 -std=c11 -I"$common" -o "$work/bin/$name" "$helpers/$name.c" "${@/#/$common/}" \
        $(pkg-config --cflags --libs $libraries) >&2 ||
        { echo "load_bench: cannot compile $name (needs the headers of $libraries)" >&2; exit 1; }
    echo "$work/bin/$name"
}
((run_storm)) && storm_program=$(helper clipboard_storm x11 timing.c x_session.c)
((run_typing)) && typist_program=$(helper type_and_toggle "x11 xtst" timing.c x_session.c x_shortcut.c)

# ---------------------------------------------------------------------------------------------
# Small tools.

# A pause without starting a process: a read with a timeout on a pipe nobody writes to.
mkfifo "$work/never"
exec {pause_fd}<>"$work/never"
pause() { read -r -t "$1" -u "$pause_fd" || true; }

# Polls (every 5 ms) until the file exists and is not empty; fails after $2 seconds.
wait_file() {
    local deadline=$((${EPOCHREALTIME/./} + $2 * 1000000))
    until [[ -s $1 ]]; do
        ((${EPOCHREALTIME/./} < deadline)) || return 1
        pause 0.005
    done
}

# use_home DIR [DATA_DIRS]: HOME and every XDG variable inside DIR, the launcher's settings
# written (Alt+Space, hidden on blur, no autostart).
use_home() {
    export HOME=$1
    export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
    export XDG_STATE_HOME=$HOME/.local/state XDG_RUNTIME_DIR=$HOME/.run
    export XDG_DATA_DIRS=${2:-/usr/local/share:/usr/share} XDG_CONFIG_DIRS=/etc/xdg
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/app.kelvane.zoralt" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" \
        "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    cat >"$XDG_DATA_HOME/app.kelvane.zoralt/zor_config.json" <<'EOF'
{
  "shortcut": "Alt+Space",
  "hide_on_blur": true,
  "theme": "system",
  "autostart": false
}
EOF
}
export DBUS_SESSION_BUS_ADDRESS=disabled: GSETTINGS_SCHEMA_DIR=/usr/share/glib-2.0/schemas NO_AT_BRIDGE=1
export PYTHONDONTWRITEBYTECODE=1 # the helpers import each other; no cache beside them
unset SESSION_MANAGER XDG_SESSION_ID XDG_CURRENT_DESKTOP WAYLAND_DISPLAY

# start_kept NAME PROGRAM ARGS...: PROGRAM under the keeper, in its own runtime folder (so each
# launcher is a first instance); sets $kept_keeper and $kept_pid.
start_kept() {
    local name=$1; shift
    local run=$work/$name
    mkdir -p "$run/runtime"; chmod 700 "$run/runtime"
    ZORALT_READY_FILE=$run/ready XDG_RUNTIME_DIR=$run/runtime "$keeper" "$run/pid" "$@" >"$run/output" 2>&1 &
    kept_keeper=$!
    keepers+=("$kept_keeper")
    wait_file "$run/pid" 10 || { echo "load_bench: the keeper did not start" >&2; exit 1; }
    kept_pid=$(<"$run/pid")
}

stop_kept() {
    kill -TERM "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    local kept=() pid
    for pid in "${keepers[@]}"; do [[ $pid != "$1" ]] && kept+=("$pid"); done
    keepers=("${kept[@]+"${kept[@]}"}")
}

# start_driver NAME: WebKitWebDriver on a free loopback port, under the keeper; sets $driver_port.
start_driver() {
    driver_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
    start_kept "$1" WebKitWebDriver --host=127.0.0.1 --port="$driver_port"
    local i
    for ((i = 0; i < 200; ++i)); do
        curl -s --noproxy '*' -o /dev/null "http://127.0.0.1:$driver_port/status" && return
        pause 0.05
    done
    echo "load_bench: WebKitWebDriver did not answer" >&2
    exit 1
}

# run_helper OUTPUT PROGRAM ARGS...: runs a helper in the background (so that the cleanup can
# end it) and waits for it; its stdout goes to OUTPUT.
run_helper() {
    local output=$1; shift
    "$@" >"$output" &
    helper_pids=("$!")
    local status=0
    wait "${helper_pids[0]}" || status=$?
    helper_pids=()
    return "$status"
}

results=$work/results
: >"$results"
# A line of the table, filed under the current $section.
section=0
row() { printf '%s\t%-44s %s\n' "$section" "$1" "$2" >>"$results"; }
rows() { local line; while IFS= read -r line; do row "${line%%|*}" "${line#*|}"; done; }
keep_raw() { [[ -n ${RAW_DIR:-} ]] && mkdir -p "$RAW_DIR" && cp "$1" "$RAW_DIR/$2"; return 0; }

# ---------------------------------------------------------------------------------------------
# The private X server; -displayfd picks a free display.

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.txt" &
xvfb_pid=$!
wait_file "$work/display" 10 || { echo "load_bench: Xvfb did not start" >&2; cat "$work/xvfb.txt" >&2; exit 1; }
DISPLAY=:$(tr -d '[:space:]' <"$work/display")
export DISPLAY
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "load_bench: display $DISPLAY, load average $load_before, $(nproc) cores" >&2

# ---------------------------------------------------------------------------------------------
# 1. The bridge flood.

if ((run_flood)); then
    section=1
    echo "load_bench: bridge flood, $flood_rounds x $flood_requests requests" >&2
    use_home "$work/flood-home"
    start_driver flood
    if run_helper "$work/flood.json" timeout 900 python3 "$helpers/bridge_flood.py" "$driver_port" "$launcher" \
        "$kept_pid" "$work/flood/ready" "$flood_requests" "$flood_rounds" "$settle_seconds"; then
        python3 "$helpers/table.py" flood "$work/flood.json" | rows
    else
        row "1. bridge flood" "failed: $(head -c 2000 "$work/flood.json")"
    fi
    keep_raw "$work/flood.json" flood.json
    stop_kept "$kept_keeper"
fi

# ---------------------------------------------------------------------------------------------
# 2. The copy storm, against a hidden launcher.

if ((run_storm)); then
    section=2
    echo "load_bench: copy storm, a copy every $copy_interval_ms ms for $copy_minutes min" >&2
    use_home "$work/storm-home"
    start_kept storm "$launcher" --minimized
    wait_file "$work/storm/ready" 30 || { echo "load_bench: the page never became ready" >&2; cat "$work/storm/output" >&2; exit 1; }
    sleep 5 # the catalogue scan and the page's first work
    if run_helper "$work/storm.json" python3 "$helpers/copy_storm.py" "$storm_program" "$kept_pid" \
        "$XDG_DATA_HOME/app.kelvane.zoralt/zor_clipboard.json" "$copy_minutes" "$copy_interval_ms" \
        "$copy_sample_seconds"; then
        python3 "$helpers/table.py" storm "$work/storm.json" | rows
    else
        row "2. copy storm" "failed: $(head -c 2000 "$work/storm.json")"
    fi
    keep_raw "$work/storm.json" storm.json
    stop_kept "$kept_keeper"
fi

# ---------------------------------------------------------------------------------------------
# 3. Search while typing, on the generated home tree.

if ((run_typing)); then
    section=3
    echo "load_bench: generating the home tree" >&2
    tree_home=$work/tree-home
    python3 "$generator" "$tree_home" >/dev/null
    use_home "$tree_home"
    # The tree's five top folders are the user folders, the roots of search_computer.
    cat >"$XDG_CONFIG_HOME/user-dirs.dirs" <<'DIRS'
XDG_DESKTOP_DIR="$HOME/Desktop"
XDG_DOWNLOAD_DIR="$HOME/Downloads"
XDG_DOCUMENTS_DIR="$HOME/Documents"
XDG_PICTURES_DIR="$HOME/Pictures"
XDG_VIDEOS_DIR="$HOME/Videos"
DIRS
    entries=$(find "$tree_home"/{Desktop,Downloads,Documents,Pictures,Videos} -mindepth 1 | wc -l)
    echo "load_bench: search while typing, $entries entries, $typing_blocks x ${block_seconds}s idle and typing" >&2
    start_driver typing
    if run_helper "$work/typing.json" timeout 1200 python3 "$helpers/search_typing.py" "$driver_port" "$launcher" \
        "$kept_pid" "$work/typing/ready" "$typist_program" "$typing_blocks" "$block_seconds" "$key_delay_ms" \
        "$probes" "${words[@]}"; then
        python3 "$helpers/table.py" typing "$work/typing.json" "$entries" | rows
    else
        row "3. search while typing" "failed: $(head -c 2000 "$work/typing.json")"
    fi
    keep_raw "$work/typing.json" typing.json
    stop_kept "$kept_keeper"
fi

echo
printf 'Zoralt under load, %s, Xvfb without a window manager, %s cores\n' "$(date -u '+%F %H:%M UTC')" "$(nproc)"
printf 'load average before %s, after %s\n\n' "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)"
sort -s -t$'\t' -k1,1n "$results" | cut -f2-
