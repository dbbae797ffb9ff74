"""What the load benchmarks read from /proc: process trees, CPU time and memory.

Memory is USS (Private_Clean + Private_Dirty of smaps_rollup: what ending the process would give
back), RSS, and Private_Dirty alone. A file page (the program's or a library's code) counts in USS
only while no other process maps it, so USS steps up when another process of the same program
ends anywhere on the machine; Private_Dirty (the heap, mostly) does not, and is what shows
growth. CPU time is utime + stime of /proc/PID/stat, which covers every thread the process
has had, ended ones included, in clock ticks.
"""
import math
import os
import time

TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def _stat_fields(pid):
    """The fields of /proc/PID/stat after the command name (which may hold spaces), or None."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            text = f.read()
    except OSError:
        return None
    return text[text.rindex(")") + 2:].split()


def name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def descendants(root):
    """`root` and every process below it, parents before children."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            fields = _stat_fields(entry)
            if fields:
                children.setdefault(int(fields[1]), []).append(int(entry))
    found, queue = [], [root]
    while queue:
        pid = queue.pop(0)
        found.append(pid)
        queue.extend(sorted(children.get(pid, [])))
    return found


def find_below(root, wanted, timeout=30.0):
    """The first process named `wanted` below `root` (root excluded), waiting up to `timeout` s."""
    deadline = time.monotonic() + timeout
    while True:
        for pid in descendants(root)[1:]:
            if name(pid) == wanted:
                return pid
        if time.monotonic() > deadline:
            return None
        time.sleep(0.05)


def cpu_ticks(pid):
    """utime + stime of the process, in clock ticks (0 once it has gone)."""
    fields = _stat_fields(pid)
    return int(fields[11]) + int(fields[12]) if fields else 0


def memory_kb(pid):
    """(USS, RSS, Private_Dirty) of the process in kB, zeros once it has gone."""
    uss = rss = dirty = 0
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key in ("Private_Clean", "Private_Dirty"):
                    uss += int(rest.split()[0])
                if key == "Private_Dirty":
                    dirty = int(rest.split()[0])
                elif key == "Rss":
                    rss = int(rest.split()[0])
    except OSError:
        pass
    return uss, rss, dirty


def tree_memory(root):
    """Memory of `root` and everything below it: {"uss_mb", "rss_mb", "dirty_mb", "by_process":
    {name: USS MB}}."""
    by_process, uss_total, rss_total, dirty_total = {}, 0, 0, 0
    for pid in descendants(root):
        uss, rss, dirty = memory_kb(pid)
        uss_total += uss
        rss_total += rss
        dirty_total += dirty
        by_process[f"{name(pid)}({pid})"] = round(uss / 1024, 1)
    return {"uss_mb": round(uss_total / 1024, 1), "rss_mb": round(rss_total / 1024, 1),
            "dirty_mb": round(dirty_total / 1024, 1), "by_process": by_process}


def median(values):
    ordered = sorted(values)
    if not ordered:
        return None
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def percentile(values, fraction):
    """The nearest-rank percentile (fraction 0.9 for p90)."""
    ordered = sorted(values)
    if not ordered:
        return None
    return ordered[min(len(ordered) - 1, max(0, math.ceil(fraction * len(ordered)) - 1))]
