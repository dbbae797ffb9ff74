#!/usr/bin/env python3
"""Rows of files and applications with their images: how soon they show, and the memory after.

usage: rows_with_images.py PORT LAUNCHER [ROUNDS] [READY_FILE] [SETTLE_SECONDS]

Talks to a WebKitWebDriver already listening on 127.0.0.1:PORT and has it start LAUNCHER with
--automation (shown). First, ROUNDS times (default 10): empties the field, writes "report" into it
as one input event and takes two times from performance.now() at the input event, each in the
animation-frame callback of the frame that shows it: the home's report files listed (after the
file search's pause), and their images shown in place of the emoji (every image of those rows
loaded or failed; the same frame where the launcher has no images). Then types each query of the
table below and waits until its rows have come and their images have loaded or failed, leaves the
last query's rows on screen, lets the web engine settle for SETTLE_SECONDS (default 20: its heap
scavengers keep returning memory for 10-20 s after drawing), and reads the memory of the launcher
and its helper processes from /proc/PID/smaps_rollup. Prints one JSON object: the medians and 95th
percentiles of both times, the total USS, RSS and PSS in kB, the per-process USS, and how many rows
showed an image.
"""
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from page_session import PageSession  # noqa: E402

# Files of the bench home, then applications and folders of the system.
QUERIES = ["report", "a", "e", "report"]

SCRIPT = r"""
const [queries, rounds, done] = arguments;
const field = document.querySelector('.search-field');
const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
const settled = () => Array.from(document.querySelectorAll('.item-icon img')).every((image) => image.complete);
const type = (text) => {
  field.value = text;
  field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: text }));
};
const reportRows = () => Array.from(document.querySelectorAll('.search-item-row'))
  .filter((row) => (row.querySelector('.item-subtitle')?.textContent ?? '').includes('/Documents/report-'));
const imagesPending = (rows) => rows.some((row) => row.querySelector('.item-icon img.loading'));
(async () => {
  const listed = [], imaged = [];
  for (let round = 0; round < rounds; ++round) {
    type('');
    await frame(); await frame();
    const start = performance.now();
    type('report');
    let listedAt = 0, imagedAt = 0;
    for (let i = 0; i < 1200 && !imagedAt; ++i) {
      const at = await new Promise((resolve) => requestAnimationFrame(resolve));
      const rows = reportRows();
      if (!rows.length) continue;
      if (!listedAt) listedAt = at;
      if (!imagesPending(rows)) imagedAt = at;
    }
    if (!imagedAt) throw new Error('the report files were not listed with their images');
    listed.push(listedAt - start);
    imaged.push(imagedAt - start);
  }
  for (const query of queries) {
    type(query);
    // The file search answers after its pause; then every image has loaded or failed.
    for (let i = 0; i < 60; ++i) await frame();
    for (let i = 0; i < 600 && !settled(); ++i) await frame();
  }
  const images = Array.from(document.querySelectorAll('.item-icon img')).filter((image) => image.naturalWidth > 0);
  done({ rows: document.querySelectorAll('.search-item-row').length, images: images.length, listed, imaged });
})().catch((error) => done({ error: String(error) }));
"""


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def parents():
    result = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as stat:
                result[int(name)] = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            pass
    return result


def launcher_tree(launcher):
    """The running launcher (the one whose program is LAUNCHER) and its descendants."""
    program = os.path.realpath(launcher)
    parent_of = parents()
    roots = []
    for pid in parent_of:
        try:
            if os.path.realpath(f"/proc/{pid}/exe") == program:
                roots.append(pid)
        except OSError:
            pass
    tree = set(roots)
    grew = True
    while grew:
        grew = False
        for pid, parent in parent_of.items():
            if parent in tree and pid not in tree:
                tree.add(pid)
                grew = True
    return sorted(tree)


def memory(pid):
    values = {"Rss": 0, "Pss": 0, "Private_Clean": 0, "Private_Dirty": 0}
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            key, _, rest = line.partition(":")
            if key in values:
                values[key] = int(rest.split()[0])
    with open(f"/proc/{pid}/comm") as comm:
        name = comm.read().strip()
    return name, values["Private_Clean"] + values["Private_Dirty"], values["Rss"], values["Pss"]


def main():
    port, launcher = int(sys.argv[1]), sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 10
    ready_file = sys.argv[4] if len(sys.argv) > 4 else None
    settle = float(sys.argv[5]) if len(sys.argv) > 5 else 20
    try:
        session = PageSession(port, launcher, ready_file, script_timeout_s=120)
    except RuntimeError as error:
        print(json.dumps({"error": str(error)}))
        return 1
    try:
        time.sleep(2)  # the page's own start-up work and first frames
        shown = session.run_async(SCRIPT, QUERIES, rounds)
        if not isinstance(shown, dict) or "error" in shown:
            print(json.dumps({"error": json.dumps(shown)}))
            return 1
        time.sleep(settle)
        uss = rss = pss = 0
        parts = []
        for pid in launcher_tree(launcher):
            try:
                name, p_uss, p_rss, p_pss = memory(pid)
            except OSError:
                continue
            uss, rss, pss = uss + p_uss, rss + p_rss, pss + p_pss
            parts.append(f"{name} {p_uss / 1024:.1f}")
    finally:
        session.close()
    times = {}
    for name in ("listed", "imaged"):
        times[name + "_median_ms"] = percentile(shown[name], 0.5)
        times[name + "_p95_ms"] = percentile(shown[name], 0.95)
    print(json.dumps({"uss_kb": uss, "rss_kb": rss, "pss_kb": pss, "parts": parts, "rows": shown["rows"],
                      "images": shown["images"], **times}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
