# What the bench scripts share, sourced right after their `set -euo pipefail`:
#   source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
#   bench_init NAME "${1:-}"
# then a temporary home, a private Xvfb, programs under the keeper, WebKitWebDriver, the table of
# results. Every process started through these helpers is ended and waited for at exit, the last
# started first (the X server last), and the temporary folder removed.

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The generator of the 209k-entry home tree lives in shared/ beside the repository; a checkout
# elsewhere (a worktree) names it in HOME_TREE_GENERATOR.
home_tree_generator=${HOME_TREE_GENERATOR:-$repo/../shared/bench/gen_home_tree.py}

fail() {
    echo "$bench_name: $*" >&2
    exit 1
}

need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is not installed"
    done
}

need_home_tree_generator() {
    [[ -f $home_tree_generator ]] || fail "no generator at $home_tree_generator (set HOME_TREE_GENERATOR)"
}

need_built() {
    local program
    for program in "$@"; do
        [[ -x $program ]] || fail "build $(basename "$program") first ($program)"
    done
}

# bench_init NAME [BUILD_DIR]: sets $bench_name (the prefix of messages), $build (default
# <repo>/build), $keeper and $work, a temporary folder removed at exit.
bench_init() {
    bench_name=$1
    build=$(cd "${2:-$repo/build}" && pwd)
    keeper=$build/bench/host_keeper
    work=$(mktemp -d "${TMPDIR:-/tmp}/zoralt-${bench_name//_/-}-XXXXXX")
    children=()
    trap bench_cleanup EXIT
    trap 'exit 130' INT TERM
    # A pause without starting a process (polling with sleep(1) would compete with the launcher
    # for the two cores): a read with a timeout on a pipe nobody writes to.
    mkfifo "$work/never"
    exec {pause_fd}<>"$work/never"
}

bench_cleanup() {
    local status=$? i
    # Quietly: the shell would report each ended child.
    exec 2>/dev/null
    for ((i = ${#children[@]} - 1; i >= 0; --i)); do
        kill -TERM "${children[i]}" && { wait "${children[i]}" || true; }
    done
    rm -rf "$work"
    exit "$status"
}

# keep_child PID: ended and waited for at exit, unless end_child did it before.
keep_child() { children+=("$1"); }

end_child() {
    kill -TERM "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    forget_child "$1"
}

forget_child() {
    local kept=() pid
    for pid in "${children[@]}"; do [[ $pid != "$1" ]] && kept+=("$pid"); done
    children=("${kept[@]+"${kept[@]}"}")
}

pause() { read -r -t "$1" -u "$pause_fd" || true; }

# Polls (every 5 ms) until the file exists and is not empty; fails after $2 seconds.
wait_file() {
    local deadline=$((${EPOCHREALTIME/./} + $2 * 1000000))
    until [[ -s $1 ]]; do
        ((${EPOCHREALTIME/./} < deadline)) || return 1
        pause 0.005
    done
}

load_average() { cut -d' ' -f1-3 /proc/loadavg; }

# use_home DIR [DATA_DIRS]: HOME and every XDG variable inside DIR (the system data folders, or
# DATA_DIRS), and a session of its own: no session bus, no accessibility bridge, no session
# manager, no Wayland. Python writes no byte-code caches beside the drivers.
use_home() {
    export HOME=$1
    export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
    export XDG_STATE_HOME=$HOME/.local/state XDG_RUNTIME_DIR=$HOME/.run
    export XDG_DATA_DIRS=${2:-/usr/local/share:/usr/share} XDG_CONFIG_DIRS=/etc/xdg
    export DBUS_SESSION_BUS_ADDRESS=disabled: GSETTINGS_SCHEMA_DIR=/usr/share/glib-2.0/schemas NO_AT_BRIDGE=1
    export PYTHONDONTWRITEBYTECODE=1
    unset SESSION_MANAGER XDG_SESSION_ID XDG_CURRENT_DESKTOP WAYLAND_DISPLAY
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

# The launcher's settings in the current home: Alt+Space, hidden on blur, no autostart.
write_launcher_settings() {
    mkdir -p "$XDG_DATA_HOME/app.kelvane.zoralt"
    cat >"$XDG_DATA_HOME/app.kelvane.zoralt/zor_config.json" <<'EOF'
{
  "shortcut": "Alt+Space",
  "hide_on_blur": true,
  "theme": "system",
  "autostart": false
}
EOF
}

# The five top folders of the generated home tree as the user folders, the roots of
# search_computer.
write_user_dirs() {
    cat >"$XDG_CONFIG_HOME/user-dirs.dirs" <<'DIRS'
XDG_DESKTOP_DIR="$HOME/Desktop"
XDG_DOWNLOAD_DIR="$HOME/Downloads"
XDG_DOCUMENTS_DIR="$HOME/Documents"
XDG_PICTURES_DIR="$HOME/Pictures"
XDG_VIDEOS_DIR="$HOME/Videos"
DIRS
}

# start_xvfb SCREEN [ARGS...]: a private X server of that screen size on a display it picks
# itself (-displayfd), reachable only through its socket; exports DISPLAY.
start_xvfb() {
    local screen=$1
    shift
    Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "$@" 3>"$work/display" 2>"$work/xvfb.txt" &
    keep_child $!
    wait_file "$work/display" 10 || { cat "$work/xvfb.txt" >&2; fail "Xvfb did not start"; }
    DISPLAY=:$(tr -d '[:space:]' <"$work/display")
    export DISPLAY
}

# start_sway [CONFIG_LINES]: a private headless sway (with XWayland) in $work/sway, with the lines
# added to its config, and a keyboard of the build's (tests/wayland-keys --hold) that stays on its
# seat, as a desktop has one: a line of combinations written to $work/sway/keys is pressed on it,
# and a line appended to $work/sway/keys-done says so. sway refuses root, so as root it runs as
# nobody, who owns that folder and
# its runtime folder, and its XWayland is told to admit root. Exports WAYLAND_DISPLAY (the
# socket's full path, so that XDG_RUNTIME_DIR stays the home's), DISPLAY and SWAYSOCK once its
# config has run; sets $sway_user, the command prefix that runs a program as sway's user.
start_sway() {
    local folder=$work/sway admit=""
    need_built "$build/tests/wayland-keys"
    mkdir -p "$folder/run"
    chmod 700 "$folder" "$folder/run"
    cp "$build/tests/wayland-keys" "$folder/"
    mkfifo -m 600 "$folder/keys"
    sway_user=()
    if ((EUID == 0)); then
        sway_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
        chown nobody:nogroup "$folder" "$folder/run" "$folder/keys"
        # nobody passes through the work folder (without listing it) to its own.
        chmod o+x "$work"
        admit="xhost +si:localuser:root >/dev/null || exit 1"
    fi
    cat >"$folder/announce" <<EOF
$admit
'$folder/wayland-keys' --hold '$folder/keys' '$folder/keys-done' | { read -r ready && env > '$folder/env.part' && mv '$folder/env.part' '$folder/env'; cat >/dev/null; }
EOF
    cat >"$folder/config" <<EOF
xwayland enable
output HEADLESS-1 resolution 1280x800
${1:-}
exec sh $folder/announce
EOF
    chmod 644 "$folder/config" "$folder/announce"
    HOME=$folder XDG_RUNTIME_DIR=$folder/run XDG_CONFIG_HOME=$folder/.config WAYLAND_DISPLAY= DISPLAY= \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        "${sway_user[@]}" sway -c "$folder/config" >"$folder/log" 2>&1 &
    keep_child $!
    wait_file "$folder/env" 20 || { cat "$folder/log" >&2; fail "sway did not start"; }
    WAYLAND_DISPLAY=$folder/run/$(sed -n 's/^WAYLAND_DISPLAY=//p' "$folder/env")
    DISPLAY=$(sed -n 's/^DISPLAY=//p' "$folder/env")
    SWAYSOCK=$(sed -n 's/^SWAYSOCK=//p' "$folder/env")
    export WAYLAND_DISPLAY DISPLAY SWAYSOCK
}


# start_kept NAME PROGRAM ARGS...: PROGRAM under the keeper, which reaps the web view's helper
# processes, in its own runtime folder (so that each launcher is a first instance), with its ready
# file at $work/NAME/ready and its output in $work/NAME/output; sets $kept_keeper and $kept_pid.
start_kept() {
    local name=$1
    shift
    local run=$work/$name
    mkdir -p "$run/runtime"
    chmod 700 "$run/runtime"
    ZORALT_READY_FILE=$run/ready XDG_RUNTIME_DIR=$run/runtime "$keeper" "$run/pid" "$@" >"$run/output" 2>&1 &
    kept_keeper=$!
    keep_child "$kept_keeper"
    wait_file "$run/pid" 10 || fail "the keeper did not start"
    kept_pid=$(<"$run/pid")
}

# Ends the program of the last start_kept and everything it left behind.
stop_kept() { end_child "$kept_keeper"; }

# start_driver NAME: WebKitWebDriver on a free loopback port, under the keeper (as start_kept
# NAME); sets $driver_port. Fails, with a message, when it does not answer within 10 s; it is
# still to be stopped then.
start_driver() {
    driver_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
    start_kept "$1" WebKitWebDriver --host=127.0.0.1 --port="$driver_port"
    local i
    for ((i = 0; i < 200; ++i)); do
        curl -s --noproxy '*' -o /dev/null "http://127.0.0.1:$driver_port/status" && return
        pause 0.05
    done
    echo "$bench_name: WebKitWebDriver did not answer" >&2
    return 1
}

# The process and its descendants, one PID a line.
process_tree() {
    local root=$1
    local -A parent_of=()
    local stat pid rest
    for stat in /proc/[0-9]*/stat; do
        pid=${stat#/proc/}
        pid=${pid%/stat}
        read -r rest 2>/dev/null <"$stat" || continue
        rest=${rest##*) } # after the command name, which may hold spaces
        # shellcheck disable=SC2086  # the fields of stat, split on purpose
        set -- $rest
        parent_of[$pid]=$2
    done
    local -a queue=("$root") found=()
    while ((${#queue[@]})); do
        local current=${queue[0]}
        queue=("${queue[@]:1}")
        found+=("$current")
        for pid in "${!parent_of[@]}"; do
            [[ ${parent_of[$pid]} == "$current" ]] && queue+=("$pid")
        done
    done
    printf '%s\n' "${found[@]}"
}

# Summed utime + stime of the processes, in clock ticks: this keeps the time of threads that
# ended meanwhile, which a sum over the live threads' schedstat would lose.
cpu_ticks() {
    local total=0 pid rest
    for pid in "$@"; do
        read -r rest 2>/dev/null <"/proc/$pid/stat" || continue
        rest=${rest##*) }
        # shellcheck disable=SC2086
        set -- $rest
        total=$((total + ${12} + ${13})) # utime, stime (fields 14 and 15 of the whole line)
    done
    echo "$total"
}

# copy_latency LABEL HISTORY_FILE COPIES [COPIER...]: copies made by another program (xclip, or
# COPIER) timed to their entry in the launcher's history file (bench/host/copy_to_history.py),
# printed as one line under LABEL.
copy_latency() {
    local label=$1 history=$2 copies=$3
    shift 3
    python3 "$repo/bench/host/copy_to_history.py" "$history" "$copies" "$@" | python3 -c '
import json, sys
r = json.load(sys.stdin)
print("%s (ms, goal p95 <= 400): median %.1f  p95 %.1f  max %.1f  (n=%d, missed %d)" % (
    sys.argv[1], r["median_ms"], r["p95_ms"], r["max_ms"], r["copies"], r["missed"]))' "$label"
}

# idle_cpu LABEL SECONDS: the CPU of $kept_pid and its descendants over SECONDS, printed as one
# line under LABEL.
idle_cpu() {
    local label=$1 seconds=$2 before after hz
    local -a processes
    mapfile -t processes < <(process_tree "$kept_pid")
    before=$(cpu_ticks "${processes[@]}")
    sleep "$seconds"
    after=$(cpu_ticks "${processes[@]}")
    hz=$(getconf CLK_TCK)
    python3 -c "print('%s (%% of a core, goal <= 0.1): %.3f %%  (%d ticks of 1/%d s over %d s, %d processes)' % ('$label', ($after - $before) * 100.0 / $hz / $seconds, $after - $before, $hz, $seconds, ${#processes[@]}))"
}

# The table of results: `row LABEL TEXT` files a line under the current $section, `rows` files
# "label|text" lines from stdin, and print_results prints them by section, not in the order of
# measuring. $row_width is the width of the labels.
section=0
row_width=44
row() { printf '%s\t%-*s %s\n' "$section" "$row_width" "$1" "$2" >>"$work/results"; }
rows() {
    local line
    while IFS= read -r line; do row "${line%%|*}" "${line#*|}"; done
}

# print_results TITLE LOAD_BEFORE: the title with the date and the machine, then the table.
print_results() {
    echo
    printf '%s, %s, Xvfb without a window manager, %s cores\n' "$1" "$(date -u '+%F %H:%M UTC')" "$(nproc)"
    printf 'load average before %s, after %s\n\n' "$2" "$(load_average)"
    [[ -f $work/results ]] && sort -s -t$'\t' -k1,1n "$work/results" | cut -f2-
    return 0
}
