#!/usr/bin/env python3
"""Typing in the search field on a large home tree, and the shortcut pressed meanwhile.

usage: search_typing.py PORT LAUNCHER DRIVER_PID READY_FILE TYPIST BLOCKS BLOCK_S KEY_DELAY_MS PROBES WORD...

Has the WebKitWebDriver on 127.0.0.1:PORT (process DRIVER_PID) start LAUNCHER (shown), waits for
its page and has it count its search_computer requests: how many were sent, answered and failed,
and how long each took from the page's side (the dispatcher answers on the launcher's main thread,
so this is also how long the window could not react). Then runs TYPIST (type_and_toggle) BLOCKS
times idle and BLOCKS times typing, alternating, BLOCK_S seconds each: the same schedule of
shortcut presses on an idle and on a busy launcher, in the same run. Then PROBES times each, the
keys typed just after a show: "budg" typed, the window hidden, shown 100 ms later and "report"
typed as soon as it is shown and focused (or 100 ms later); the field must then hold "report" (the
page also notes which keys reached it). The shortcut is tapped as above, its four key events at
once, and at a person's pace, 40 ms apart. Ends with a last toggle (hide, show) and a
bridge request, both timed. Prints one JSON object.
"""
import json
import os
import signal
import subprocess
import sys
import time

import procs

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from page_session import PageSession  # noqa: E402

# The page's requests go through the one message handler. Its postMessage is wrapped on the
# prototype: the handler object the page gets is a wrapper that the engine may drop and make anew
# between two looks, taking anything set on it along.
COUNT_SEARCHES = r"""
const prototype = Object.getPrototypeOf(window.webkit.messageHandlers.zoralt);
if (!window.__searchCounts) {
  const counts = window.__searchCounts = { sent: 0, answered: 0, failed: 0, ms: [] };
  const post = prototype.postMessage;
  prototype.postMessage = function (message) {
    const reply = post.call(this, message);
    if (message && message.cmd === 'search_computer') {
      ++counts.sent;
      const start = performance.now();
      reply.then((answer) => {
        if (answer && answer.ok) ++counts.answered; else ++counts.failed;
        counts.ms.push(performance.now() - start);
      }, () => { ++counts.failed; });
    }
    return reply;
  };
  prototype.postMessage.counting = true;
}
return window.webkit.messageHandlers.zoralt.postMessage.counting === true;
"""

# Answers the counts since the last call and starts again from zero.
TAKE_COUNTS = r"""
const counts = window.__searchCounts;
const taken = { sent: counts.sent, answered: counts.answered, failed: counts.failed, ms: counts.ms };
counts.sent = counts.answered = counts.failed = 0;
counts.ms = [];
return taken;
"""

# Notes the keys that reach the page (capture phase, before any handler of the page).
NOTE_KEYS = r"""
if (!window.__keysSeen) {
  window.__keysSeen = [];
  window.addEventListener('keydown', (e) => window.__keysSeen.push('down:' + e.key), true);
  window.addEventListener('keyup', (e) => window.__keysSeen.push('up:' + e.key), true);
}
window.__keysSeen.length = 0;
return true;
"""

TAKE_FIELD = r"""
const keys = window.__keysSeen.slice();
window.__keysSeen.length = 0;
return { value: document.querySelector('.search-field').value, keys };
"""

ROUND_TRIP = r"""
const done = arguments[0];
const start = performance.now();
window.webkit.messageHandlers.zoralt.postMessage({ id: 900000002, cmd: 'get_app_version', args: '{}' })
  .then((answer) => done({ answer, ms: performance.now() - start }), (error) => done({ error: String(error) }));
"""


def run_typist(typist, mode, seconds, key_delay, words):
    run = subprocess.run([typist, mode, str(seconds), str(key_delay), *words], capture_output=True, text=True,
                         timeout=seconds + 120)
    shows, hides, totals = [], [], {}
    for line in run.stdout.splitlines():
        parts = line.split()
        if parts[0] == "show":
            shows.append((float(parts[1]), float(parts[2])))
        elif parts[0] == "hide":
            hides.append(float(parts[1]))
        elif parts[0] == "keys":
            totals = dict(zip(parts[0::2], map(int, parts[1::2])))
    return {"status": run.returncode, "stderr": run.stderr.strip(), "shows": shows, "hides": hides, **totals}


def summary(values):
    return {"n": len(values), "median": procs.median(values), "p90": procs.percentile(values, 0.9),
            "max": max(values) if values else None}


def main():
    # Ended from outside: the finally blocks still end the session and the programs started here.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    port, launcher, driver_pid, ready_file, typist = (int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4],
                                                      sys.argv[5])
    blocks, block_s, key_delay, probes, words = (int(sys.argv[6]), float(sys.argv[7]), sys.argv[8], int(sys.argv[9]),
                                                 sys.argv[10:])
    session = PageSession(port, launcher, ready_file)
    try:
        pid = procs.find_below(driver_pid, "zoralt")
        if pid is None:
            print(json.dumps({"error": "no zoralt process below the driver"}))
            return 1
        time.sleep(3)  # the page's start-up work and the catalogue scan
        if not session.run(COUNT_SEARCHES):
            print(json.dumps({"error": "could not count the page's requests"}))
            return 1
        runs = {"idle": [], "typing": []}
        searches = {"sent": 0, "answered": 0, "failed": 0, "ms": []}
        ticks = {"idle": 0, "typing": 0}
        elapsed = {"idle": 0.0, "typing": 0.0}
        failures = []
        for block in range(blocks):
            for mode in ("idle", "typing"):
                before, started = procs.cpu_ticks(pid), time.monotonic()
                run = run_typist(typist, mode, block_s, key_delay, words)
                ticks[mode] += procs.cpu_ticks(pid) - before
                elapsed[mode] += time.monotonic() - started
                time.sleep(1)  # the last search of the block answers
                counts = session.run(TAKE_COUNTS)
                if mode == "typing":
                    for key in ("sent", "answered", "failed"):
                        searches[key] += counts[key]
                    searches["ms"] += counts["ms"]
                elif counts["sent"]:
                    failures.append(f"idle block {block + 1}: {counts['sent']} searches sent")
                runs[mode].append(run)
                if run["status"] != 0:
                    failures.append(f"{mode} block {block + 1}: {run['stderr']}")
        # The keys typed just after a show, with the shortcut tapped at once and at a person's pace.
        probe_results = {}
        if probes:
            session.run(NOTE_KEYS)
        conditions = (("tap at once, typed when shown", 0, 0), ("tap 40 ms paced, typed when shown", 40, 0),
                      ("tap 40 ms paced, typed 100 ms after", 40, 100))
        for label, tap_gap_ms, shown_ms in conditions:
            lost, samples, shows = 0, [], []
            for _ in range(probes):
                session.run(TAKE_FIELD)
                run = subprocess.run([typist, "probe", str(tap_gap_ms), str(shown_ms), key_delay, "budg", "report"],
                                     capture_output=True, text=True, timeout=60)
                if run.returncode != 0:
                    failures.append(f"probe ({label}): {run.stderr.strip()}")
                    break
                shows.append(float(run.stdout.split()[1]))
                field = session.run(TAKE_FIELD)
                if field["value"] != "report":
                    lost += 1
                    if len(samples) < 3:
                        # The keys the page saw from the show on: after the Alt press of the
                        # hiding tap (the showing tap goes to the shortcut's grab, not the page).
                        keys = field["keys"]
                        last_alt = max((i for i, k in enumerate(keys) if k == "down:Alt"), default=-1)
                        samples.append({"field": field["value"], "keys_after_show": keys[last_alt + 1:]})
            probe_results[label] = {"probes": len(shows), "wrong": lost, "samples": samples,
                                    "show": summary(shows)}
        # Still responsive: one more toggle, and a request through the bridge.
        last = run_typist(typist, "idle", 0.001, key_delay, words)
        if last["status"] != 0:
            failures.append("last toggle: " + last["stderr"])
        round_trip = session.run_async(ROUND_TRIP)
    finally:
        session.close()

    def gather(mode, key):
        values = []
        for run in runs[mode]:
            values += run[key]
        return values

    result = {"failures": failures, "block_s": block_s, "blocks": blocks}
    for mode in ("idle", "typing"):
        shows = gather(mode, "shows")
        result[mode] = {
            "show": summary([s[0] for s in shows]),
            "map": summary([s[1] for s in shows]),
            "hide": summary(gather(mode, "hides")),
            "keys": sum(run.get("keys", 0) for run in runs[mode]),
            "words": sum(run.get("words", 0) for run in runs[mode]),
            "launcher_cpu_percent": 100.0 * ticks[mode] / procs.TICKS_PER_SECOND / max(elapsed[mode], 0.001),
            "seconds": elapsed[mode],
        }
    result["searches"] = {key: searches[key] for key in ("sent", "answered", "failed")}
    result["searches"]["page_ms"] = summary(searches["ms"])
    result["probes"] = probe_results
    result["last_toggle"] = {"show": last["shows"], "hide": last["hides"]}
    result["round_trip"] = round_trip
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
