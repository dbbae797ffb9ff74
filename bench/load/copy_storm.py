#!/usr/bin/env python3
"""A copy every few milliseconds for minutes, against a hidden launcher's clipboard monitor.

usage: copy_storm.py STORM LAUNCHER_PID HISTORY_FILE MINUTES INTERVAL_MS [SAMPLE_S]

Runs STORM (clipboard_storm: one owner that copies "<tag> copy <n>", n = 1, 2, ..., every
INTERVAL_MS) for MINUTES minutes, then lets it hold the last copy for 3 s. Meanwhile:
  - every minute (or SAMPLE_S seconds), the CPU time of the launcher (all its threads) and of the
    processes below it, as % of one core over that time, and their USS and RSS;
  - every half second, the history file is read and parsed: it must always be valid JSON, and
    every copy number seen in it is remembered.
At the end the history must hold exactly the 100 newest copies ever recorded (the monitor looks
every 350 ms, so it records only some): all from the storm, distinct, newest first, the newest
being the last copy made. Prints one JSON object.
"""
import json
import signal
import os
import re
import resource
import subprocess
import sys
import time
import uuid

import procs

HISTORY_LIMIT = 100
MEMORY_KEYS = ("launcher_uss_mb", "launcher_rss_mb", "launcher_dirty_mb", "tree_uss_mb", "tree_rss_mb", "tree_dirty_mb")


def read_history(path):
    """(entries, None) or (None, what is wrong); no file yet gives an empty list."""
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except FileNotFoundError:
        return [], None
    try:
        data = json.loads(text)
    except ValueError as error:
        return None, f"not JSON ({error}): {text[:200]!r}"
    # The history is an array of entries, newest first.
    if not isinstance(data, list) or not all(isinstance(entry, dict) for entry in data):
        return None, f"not an array of entries: {text[:200]!r}"
    return data, None


def sample(launcher):
    below = procs.descendants(launcher)[1:]
    uss, rss, dirty = procs.memory_kb(launcher)
    tree = procs.tree_memory(launcher)
    return {"time": time.monotonic(), "launcher_ticks": procs.cpu_ticks(launcher),
            "web_ticks": sum(procs.cpu_ticks(pid) for pid in below),
            "launcher_uss_mb": round(uss / 1024, 1), "launcher_rss_mb": round(rss / 1024, 1),
            "launcher_dirty_mb": round(dirty / 1024, 1), "tree_uss_mb": tree["uss_mb"],
            "tree_rss_mb": tree["rss_mb"], "tree_dirty_mb": tree["dirty_mb"]}


def main():
    # Ended from outside: the finally blocks still end the session and the programs started here.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    storm, launcher, history = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    minutes, interval_ms = float(sys.argv[4]), float(sys.argv[5])
    sample_s = float(sys.argv[6]) if len(sys.argv) > 6 else 60
    tag = "storm-" + uuid.uuid4().hex[:8]
    copy_number = re.compile(re.escape(tag) + r" copy (\d+)$")
    seconds = minutes * 60
    hold_s = 3

    first = sample(launcher)
    minutes_series, problems = [], []
    seen = set()
    reads = 0
    children_before = resource.getrusage(resource.RUSAGE_CHILDREN)
    storm_process = subprocess.Popen([storm, str(interval_ms), str(seconds), str(hold_s), tag],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        start = time.monotonic()
        previous = first
        next_minute = start + sample_s
        while storm_process.poll() is None:
            time.sleep(0.5)
            entries, wrong = read_history(history)
            reads += 1
            if wrong:
                problems.append(f"{time.monotonic() - start:.1f} s: the history file is {wrong}")
            else:
                for entry in entries:
                    match = copy_number.match(str(entry.get("content", "")))
                    if match:
                        seen.add(int(match.group(1)))
            if time.monotonic() >= next_minute:
                now = sample(launcher)
                elapsed = now["time"] - previous["time"]
                minutes_series.append({
                    "at_s": round(now["time"] - start),
                    "launcher_cpu": 100.0 * (now["launcher_ticks"] - previous["launcher_ticks"])
                    / procs.TICKS_PER_SECOND / elapsed,
                    "web_cpu": 100.0 * (now["web_ticks"] - previous["web_ticks"]) / procs.TICKS_PER_SECOND / elapsed,
                    **{key: now[key] for key in MEMORY_KEYS}})
                previous = now
                next_minute += sample_s
        storm_out, storm_err = storm_process.communicate(timeout=30)
    finally:
        if storm_process.poll() is None:
            storm_process.terminate()
            storm_process.wait()
    children_after = resource.getrusage(resource.RUSAGE_CHILDREN)
    storm_cpu_s = (children_after.ru_utime + children_after.ru_stime
                   - children_before.ru_utime - children_before.ru_stime)
    storm_figures = dict(zip(storm_out.split()[0::2], storm_out.split()[1::2]))
    if storm_process.returncode != 0 or "last" not in storm_figures:
        print(json.dumps({"error": f"the storm failed ({storm_process.returncode}): {storm_err.strip()}"}))
        return 1
    last_copy = int(storm_figures["last"])

    time.sleep(1)  # a write started at the end of the hold lands
    entries, wrong = read_history(history)
    if wrong:
        problems.append("at the end, the history file is " + wrong)
        entries = []
    numbers, foreign = [], 0
    for entry in entries:
        match = copy_number.match(str(entry.get("content", "")))
        if match:
            numbers.append(int(match.group(1)))
        else:
            foreign += 1
    seen.update(numbers)
    newest_recorded = sorted(seen, reverse=True)[:HISTORY_LIMIT]
    checks = {
        "entries": len(entries),
        "foreign_entries": foreign,
        "distinct": len(set(numbers)) == len(numbers),
        "newest_first": all(a > b for a, b in zip(numbers, numbers[1:])),
        "copied_at_newest_first": all(int(a.get("copied_at", 0)) >= int(b.get("copied_at", 0))
                                      for a, b in zip(entries, entries[1:])),
        "newest": numbers[0] if numbers else None,
        "oldest": numbers[-1] if numbers else None,
        "last_copy": last_copy,
        "newest_is_last_copy": bool(numbers) and numbers[0] == last_copy,
        "holds_newest_recorded": numbers == newest_recorded,
        "recorded_ever": len(seen),
        "missing_newer_than_oldest": sorted(set(newest_recorded) - set(numbers))[:10],
    }
    if len(entries) != HISTORY_LIMIT:
        problems.append(f"the history holds {len(entries)} entries, not {HISTORY_LIMIT}")
    for key in ("distinct", "newest_first", "newest_is_last_copy", "holds_newest_recorded"):
        if not checks[key]:
            problems.append(f"check failed: {key}")
    if foreign:
        problems.append(f"{foreign} entries are not copies of the storm")
    print(json.dumps({"tag": tag, "minutes": minutes, "interval_ms": interval_ms, "storm": storm_figures,
                      "storm_cpu_percent": 100.0 * storm_cpu_s / (seconds + hold_s),
                      "before": {key: first[key] for key in MEMORY_KEYS},
                      "series": minutes_series, "history_reads": reads, "checks": checks, "problems": problems}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
