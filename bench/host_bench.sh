#!/usr/bin/env bash
# The desktop host against its goals, on a private Xvfb with no window manager:
#   1. shortcut press to window shown and focused (median, goal <= 25 ms)
#   2. hidden and idle: CPU of the launcher and its web view processes (goal <= 0.1 % of a core)
#   3. idle memory: USS and RSS of the same processes (goal <= 170 MB USS)
#   4. exec to page ready (median, goal <= 1.2 s)
#   5. page -> native -> page round trip of get_app_version through the bridge (goal <= 0.3 ms)
# Idle CPU, memory, start-up and the round trip are also measured, in the same run, for a bare
# GTK window with a web view (bench/host/bare_webview.c), the yardstick the goals were set
# against: on a loaded machine the ratio says more than the absolute figure.
#
# usage: bench/host_bench.sh [build-dir]        (default: <repo>/build)
# Knobs (environment): ROUNDS=30 presses, IDLE_SECONDS=30, STARTS=10, BRIDGE_CALLS=2000,
# SETTLE_SECONDS=20 (the pause before each idle and memory sample: the web engine's heap
# scavengers keep returning memory for 10-20 s after a page loads or is drawn),
# (BRIDGE_CALLS=0 skips the round trip, which needs WebKitWebDriver and python3),
# BARE_WEBVIEW=<path> (default <build>/bench/bare_webview), RAW_DIR=<folder> keeps the samples.
#
# Needs: Xvfb, the build's zoralt and the helpers host_keeper and press_to_shown
#   cmake --build build --target zoralt host_keeper press_to_shown bare_webview
# Everything runs in a temporary home (HOME and every XDG variable) with the session bus off; the
# only network traffic is to WebKitWebDriver on the loopback interface. Every child is waited
# for; the launcher runs under host_keeper, which reaps the web view's helper processes.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_init host_bench "${1:-}"

launcher=$build/zoralt
presser=$build/bench/press_to_shown
bare=${BARE_WEBVIEW:-$build/bench/bare_webview}
rounds=${ROUNDS:-30}
idle_seconds=${IDLE_SECONDS:-30}
settle_seconds=${SETTLE_SECONDS:-20}
starts=${STARTS:-10}
bridge_calls=${BRIDGE_CALLS:-2000}

need_built "$launcher" "$keeper" "$presser"
[[ -x $bare ]] || { echo "host_bench: no $bare: the bare web view yardstick is skipped" >&2; bare=; }
need_tools Xvfb

# A home of our own: the launcher reads and writes its settings, history and autostart entry in
# the XDG folders, and the web view its caches.
use_home "$work/home"
write_launcher_settings

# ---------------------------------------------------------------------------------------------
# Small tools.

now() { echo "$EPOCHREALTIME"; }

# median min max of the numbers on stdin, one a line
stats() {
    sort -g | awk '{ v[NR] = $1 } END {
        if (NR == 0) { print "n/a n/a n/a"; exit }
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.3f %.3f %.3f\n", m, v[1], v[NR] }'
}

# "pid/tid process/thread ns" for every thread of the processes: nanoseconds on a CPU, from
# schedstat. A thread that ends between two samples takes its time with it, so differences of
# these are a lower bound; the clock ticks of stat keep the time of ended threads.
cpu_threads() {
    local pid task time rest process thread
    for pid in "$@"; do
        read -r process 2>/dev/null <"/proc/$pid/comm" || continue
        for task in /proc/"$pid"/task/*; do
            read -r time rest 2>/dev/null <"$task/schedstat" || continue
            read -r thread 2>/dev/null <"$task/comm" || thread=?
            printf '%s|%s/%s|%s\n' "$pid/${task##*/}" "$process" "$thread" "$time"
        done
    done
}

# "name uss_kB rss_kB pss_kB" for each process, from smaps_rollup.
memory_lines() {
    local pid
    for pid in "$@"; do
        [[ -r /proc/$pid/smaps_rollup ]] || continue
        awk -v name="$(cat "/proc/$pid/comm")($pid)" '
            /^Rss:/ { rss = $2 } /^Pss:/ { pss = $2 }
            /^Private_Clean:/ || /^Private_Dirty:/ { uss += $2 }
            END { printf "%s %d %d %d\n", name, uss, rss, pss }' "/proc/$pid/smaps_rollup"
    done
}

# idle_cpu LABEL: the CPU that the program under the keeper ($launcher_pid) and its helper
# processes use in $idle_seconds of doing nothing, as two rows of the table.
idle_cpu() {
    local label=$1 ticks_before ticks_after start end elapsed tck
    local -a tree tree_after
    mapfile -t tree < <(process_tree "$launcher_pid")
    ticks_before=$(cpu_ticks "${tree[@]}")
    cpu_threads "${tree[@]}" >"$work/threads-before"
    start=$(now)
    sleep "$idle_seconds"
    end=$(now)
    ticks_after=$(cpu_ticks "${tree[@]}")
    cpu_threads "${tree[@]}" >"$work/threads-after"
    mapfile -t tree_after < <(process_tree "$launcher_pid")
    elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    tck=$(getconf CLK_TCK)
    [[ ${#tree[@]} == "${#tree_after[@]}" ]] || row "     (the process tree changed)" "${tree[*]} -> ${tree_after[*]}"
    # Per thread: the time of threads alive at both samples, plus all the time of threads born
    # in between; the time of threads that ended is lost (the ticks of stat keep it).
    awk -F'|' 'NR == FNR { before[$1] = $3; next }
        { t = ($1 in before) ? $3 - before[$1] : $3; total += t; split($1, id, "/")
          if (!(id[1] in name)) { split($2, n, "/"); name[id[1]] = n[1] }
          per[id[1]] += t; if (t >= 1e6) busy = busy sprintf(" %s %.1f", $2, t / 1e6)
          if (!($1 in before)) born++; seen[$1] = 1 }
        END { for (k in before) if (!(k in seen)) ended++
              printf "%d", total > "/dev/stderr"
              for (p in per) printf "%s(%s) %.1f  ", name[p], p, per[p] / 1e6
              printf "| threads born %d, ended %d | threads >= 1 ms:%s\n", born, ended, busy }' \
        "$work/threads-before" "$work/threads-after" >"$work/threads-summary" 2>"$work/threads-ns"
    row "$label" \
        "$(awk -v t=$((ticks_after - ticks_before)) -v n="$(<"$work/threads-ns")" -v s="$elapsed" -v hz="$tck" -v p="${#tree[@]}" \
            'BEGIN { printf "%.3f %% (stat: %d ticks of 1/%d s)  %.4f %% (schedstat: %.1f ms) over %.1f s, %d processes", 100 * t / hz / s, t, hz, 100 * n / 1e9 / s, n / 1e6, s, p }')"
    row "     by process (schedstat, ms)" "$(<"$work/threads-summary")"
}

# start_launcher NAME ARGS...: the launcher (or, with PROGRAM set, another program) under the
# keeper; sets $launcher_pid.
start_launcher() {
    local name=$1
    shift
    start_kept "$name" "${PROGRAM:-$launcher}" "$@"
    launcher_pid=$kept_pid
}

# ---------------------------------------------------------------------------------------------
# The private X server.

start_xvfb 1920x1080x24 -noreset
# The pointer away from where the window appears (it is centred).
command -v xdotool >/dev/null && xdotool mousemove 0 0

row_width=46
load_before=$(load_average)
echo "host_bench: display $DISPLAY, load average $load_before, $(nproc) cores" >&2

# ---------------------------------------------------------------------------------------------
# One launcher, started hidden; measured while it lives: memory, presses, idle CPU, memory.

start_launcher main --minimized
wait_file "$work/main/ready" 30 || { cat "$work/main/output" >&2; fail "the page never became ready"; }
sleep "$settle_seconds"   # let the catalogue scan, the page's first work and the scavengers finish

mapfile -t tree < <(process_tree "$launcher_pid")
memory_lines "${tree[@]}" >"$work/memory-before"
echo "host_bench: launcher tree (hidden, never shown): $(awk '{ printf "%s %.1fMB  ", $1, $2 / 1024 }' "$work/memory-before")" >&2
section=2
idle_cpu "2. hidden idle CPU, never shown (% of a core, goal <= 0.1)"

section=1

"$presser" "$rounds" >"$work/presses" 2>"$work/presses.err" || {
    echo "host_bench: press_to_shown failed: $(cat "$work/presses.err")" >&2; }
read -r p_median p_min p_max < <(stats <"$work/presses")
p_p90=$(sort -g "$work/presses" | awk '{ v[NR] = $1 } END { if (NR) printf "%.3f", v[int(NR * 0.9 + 0.5)] }')
row "1. press -> shown+focused (ms, goal <= 25)" \
    "median $p_median  min $p_min  p90 ${p_p90:-n/a}  max $p_max  (n=$(wc -l <"$work/presses"), XTest tap)"
read -r m_median m_min m_max < <(awk '{ print $2 }' "$work/presses" | stats)
row "   press -> MapNotify alone (ms)" "median $m_median  min $m_min  max $m_max"

sleep "$settle_seconds"
section=2
idle_cpu "   hidden idle CPU after the presses"
mapfile -t tree_after < <(process_tree "$launcher_pid")
memory_lines "${tree_after[@]}" >"$work/memory-after"
memory_row() {
    awk '{ uss += $2; rss += $3; pss += $4; parts = parts sprintf(" %s %.1f", $1, $2 / 1024) }
        END { printf "USS %.1f MB  RSS %.1f MB  PSS %.1f MB  (USS:%s)", uss / 1024, rss / 1024, pss / 1024, parts }' "$1"
}
section=3
row "3. idle memory, hidden, never shown (goal USS <= 170 MB)" "$(memory_row "$work/memory-before")"
row "   idle memory, hidden after the presses" "$(memory_row "$work/memory-after")"
stop_kept

# ---------------------------------------------------------------------------------------------
# Exec to page ready, each start in its own runtime folder and after the last one has ended,
# alternating with the bare web view (hidden too) so that both see the same load.
# The start time is taken just before the keeper is started; the ready time is the ready file's
# modification time (the same clock; the file system stamps it to the kernel tick, a few ms),
# so the 5 ms polling adds nothing.

# start_once NAME PROGRAM OUTPUT [ARGS...]: one start, its time appended to OUTPUT.
start_once() {
    local name=$1 program=$2 output=$3; shift 3
    local began
    began=$(now)
    PROGRAM=$program start_launcher "$name" "$@"
    if wait_file "$work/$name/ready" 30; then
        awk -v a="$began" -v b="$(stat -c %.Y "$work/$name/ready")" 'BEGIN { printf "%.3f\n", (b - a) * 1000 }' >>"$output"
    else
        echo "host_bench: $name never became ready" >&2
    fi
    stop_kept
}

: >"$work/starts"
: >"$work/bare-starts"
for ((i = 1; i <= starts; ++i)); do
    start_once "start$i" "$launcher" "$work/starts" --minimized
    [[ -n $bare ]] && start_once "bare$i" "$bare" "$work/bare-starts"
done
section=4
read -r s_median s_min s_max < <(stats <"$work/starts")
row "4. exec -> page ready (ms, goal <= 1200)" "median $s_median  min $s_min  max $s_max  (n=$(wc -l <"$work/starts"))"
if [[ -n $bare ]]; then
    read -r b_median b_min b_max < <(stats <"$work/bare-starts")
    row "   bare web view, same run, alternating" "median $b_median  min $b_min  max $b_max  (n=$(wc -l <"$work/bare-starts"))  launcher/bare $(awk -v a="$s_median" -v b="$b_median" 'BEGIN { printf "%.2f", a / b }')"

    # The bare web view's memory and idle CPU, hidden and settled like the launcher's.
    PROGRAM=$bare start_launcher bare-memory
    wait_file "$work/bare-memory/ready" 30 && sleep "$settle_seconds"
    mapfile -t tree < <(process_tree "$launcher_pid")
    memory_lines "${tree[@]}" >"$work/memory-bare"
    section=2
    idle_cpu "   bare web view idle CPU, hidden (yardstick)"
    stop_kept
    section=3
    row "   bare web view memory, hidden (yardstick)" "$(memory_row "$work/memory-bare")"
    PROGRAM=$bare start_launcher bare-shown --shown
    wait_file "$work/bare-shown/ready" 30 && sleep "$settle_seconds"
    mapfile -t tree < <(process_tree "$launcher_pid")
    memory_lines "${tree[@]}" >"$work/memory-bare-shown"
    stop_kept
    row "   bare web view memory, shown (yardstick)" "$(memory_row "$work/memory-bare-shown")"
fi

# ---------------------------------------------------------------------------------------------
# The bridge round trip, timed in the page under WebKitWebDriver (loopback only).

section=5
# bridge_run LABEL PROGRAM: starts WebKitWebDriver under the keeper, has it start PROGRAM with
# --automation (shown, as the launcher starts without --minimized) and times the round trips.
bridge_run() {
    local label=$1 program=$2 name=bridge$((++bridge_runs)) answer
    if ! start_driver "$name"; then
        row "$label" "failed: WebKitWebDriver did not answer"
    elif answer=$(timeout 400 python3 "$repo/bench/host/bridge_roundtrip.py" "$driver_port" "$program" "$bridge_calls" 20 \
        "$work/$name/ready"); then
        row "$label" "$(python3 -c '
import json, sys
r = json.loads(sys.argv[1])
each = "median %.4f" % r["median_ms"] if r["sub_ms_clock"] else "per-call clock 1 ms"
print("mean %.4f  %s  %d-call batch means: median %.4f min %.4f max %.4f  (n=%d, answer %s)" % (
    r["mean_ms"], each, r["batch"], r["batch_median_ms"], r["batch_min_ms"], r["batch_max_ms"], r["calls"],
    json.dumps(r["answer"], sort_keys=True)))' "$answer")"
    else
        row "$label" "failed: $answer"
    fi
    stop_kept
}
bridge_runs=0
if ((bridge_calls > 0)) && command -v WebKitWebDriver >/dev/null && command -v python3 >/dev/null; then
    bridge_run "5. bridge round trip get_app_version (ms, goal <= 0.3)" "$launcher"
    [[ -n $bare ]] && bridge_run "   bare web view, constant answer (yardstick)" "$bare"
fi

# The raw samples, for a closer look.
if [[ -n ${RAW_DIR:-} ]]; then
    mkdir -p "$RAW_DIR"
    cp "$work"/presses "$work"/starts "$work"/bare-starts "$work"/memory-* "$work"/threads-* "$RAW_DIR"/ 2>/dev/null || true
fi

print_results 'Zoralt desktop host' "$load_before"
