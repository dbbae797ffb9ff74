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
# type_and_toggle). The generator of the home tree lives in shared/ beside the repository
# (elsewhere: HOME_TREE_GENERATOR=<path>).
# Everything runs in temporary homes (HOME and every XDG variable) with the session bus off; the
# only network traffic is to WebKitWebDriver on the loopback interface. Every process started
# here is ended and waited for; the launchers run under host_keeper, which reaps their web
# processes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_init load_bench "${1:-}"

launcher=$build/zoralt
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

need_built "$launcher" "$keeper"
need_tools Xvfb python3
if ((run_flood || run_typing)); then need_tools WebKitWebDriver curl; fi
if ((run_typing)); then need_home_tree_generator; fi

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

# use_launcher_home DIR: the home (see use_home) with the launcher's settings.
use_launcher_home() {
    use_home "$1"
    write_launcher_settings
}

# run_helper OUTPUT PROGRAM ARGS...: runs a helper in the background (so that the cleanup can
# end it) and waits for it; its stdout goes to OUTPUT.
run_helper() {
    local output=$1; shift
    "$@" >"$output" &
    local pid=$! status=0
    keep_child "$pid"
    wait "$pid" || status=$?
    forget_child "$pid"
    return "$status"
}

# run_driver KIND LABEL PROGRAM ARGS...: runs a driver (as run_helper) and files the rows that
# table.py makes of its JSON, $work/KIND.json, or LABEL failed; with RAW_DIR set, keeps the JSON
# there. The typing table also names the tree's $entries.
run_driver() {
    local kind=$1 label=$2 json=$work/$1.json
    shift 2
    if run_helper "$json" "$@"; then
        python3 "$helpers/table.py" "$kind" "$json" "${entries:-}" | rows
    else
        row "$label" "failed: $(head -c 2000 "$json")"
    fi
    if [[ -n ${RAW_DIR:-} ]]; then
        mkdir -p "$RAW_DIR"
        cp "$json" "$RAW_DIR/$kind.json"
    fi
}

# ---------------------------------------------------------------------------------------------
# The private X server, started in a home of its own too; each run below has its own.

use_home "$work/home"
start_xvfb 1920x1080x24 -noreset
load_before=$(load_average)
echo "load_bench: display $DISPLAY, load average $load_before, $(nproc) cores" >&2

# ---------------------------------------------------------------------------------------------
# 1. The bridge flood.

if ((run_flood)); then
    section=1
    echo "load_bench: bridge flood, $flood_rounds x $flood_requests requests" >&2
    use_launcher_home "$work/flood-home"
    start_driver flood || exit 1
    run_driver flood "1. bridge flood" timeout 900 python3 "$helpers/bridge_flood.py" "$driver_port" "$launcher" \
        "$kept_pid" "$work/flood/ready" "$flood_requests" "$flood_rounds" "$settle_seconds"
    stop_kept
fi

# ---------------------------------------------------------------------------------------------
# 2. The copy storm, against a hidden launcher.

if ((run_storm)); then
    section=2
    echo "load_bench: copy storm, a copy every $copy_interval_ms ms for $copy_minutes min" >&2
    use_launcher_home "$work/storm-home"
    start_kept storm "$launcher" --minimized
    wait_file "$work/storm/ready" 30 || { cat "$work/storm/output" >&2; fail "the page never became ready"; }
    sleep 5 # the catalogue scan and the page's first work
    run_driver storm "2. copy storm" python3 "$helpers/copy_storm.py" "$storm_program" "$kept_pid" \
        "$XDG_DATA_HOME/app.kelvane.zoralt/zor_clipboard.json" "$copy_minutes" "$copy_interval_ms" \
        "$copy_sample_seconds"
    stop_kept
fi

# ---------------------------------------------------------------------------------------------
# 3. Search while typing, on the generated home tree.

if ((run_typing)); then
    section=3
    echo "load_bench: generating the home tree" >&2
    tree_home=$work/tree-home
    python3 "$home_tree_generator" "$tree_home" >/dev/null
    use_launcher_home "$tree_home"
    write_user_dirs
    entries=$(find "$tree_home"/{Desktop,Downloads,Documents,Pictures,Videos} -mindepth 1 | wc -l)
    echo "load_bench: search while typing, $entries entries, $typing_blocks x ${block_seconds}s idle and typing" >&2
    start_driver typing || exit 1
    run_driver typing "3. search while typing" timeout 1200 python3 "$helpers/search_typing.py" "$driver_port" \
        "$launcher" "$kept_pid" "$work/typing/ready" "$typist_program" "$typing_blocks" "$block_seconds" \
        "$key_delay_ms" "$probes" "${words[@]}"
    stop_kept
fi

print_results 'Zoralt under load' "$load_before"
