#!/usr/bin/env python3
"""The page -> native -> page round trip of get_app_version, timed inside the page.

usage: bridge_roundtrip.py PORT LAUNCHER [CALLS] [BATCH] [READY_FILE]

Talks to a WebKitWebDriver already listening on 127.0.0.1:PORT, has it start LAUNCHER with
--automation, waits for the page's bridge, then runs CALLS sequential get_app_version requests
(each awaited before the next is sent) in one asynchronous script, timed with performance.now().
With READY_FILE, the calls start only once that file exists (the launcher writes it when its page
has finished its own start-up requests).
performance.now() may be coarsened, so the calls are also timed in batches of BATCH: the median
of the batch means stands in for the median call. Prints one JSON object on stdout.
"""
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from page_session import PageSession  # noqa: E402


SCRIPT = r"""
const [calls, batch, done] = arguments;
const bridge = window.webkit.messageHandlers.zoralt;
(async () => {
  let id = 1000000;
  const one = () => bridge.postMessage({ id: ++id, cmd: 'get_app_version', args: '{}' });
  // A short warm-up, so that the first compilations are not in the figures.
  for (let i = 0; i < 200; ++i) await one();
  const each = [];
  let answer;
  const start = performance.now();
  for (let i = 0; i < calls; ++i) {
    const t = performance.now();
    answer = await one();
    each.push(performance.now() - t);
  }
  const total = performance.now() - start;
  const batches = [];
  for (let b = 0; b < calls / batch; ++b) {
    const t = performance.now();
    for (let i = 0; i < batch; ++i) await one();
    batches.push((performance.now() - t) / batch);
  }
  done({ total, each, batches, answer });
})().catch((error) => done({ error: String(error) }));
"""


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


def main():
    port, launcher = int(sys.argv[1]), sys.argv[2]
    calls = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
    batch = int(sys.argv[4]) if len(sys.argv) > 4 else 20
    ready_file = sys.argv[5] if len(sys.argv) > 5 else None
    try:
        session = PageSession(port, launcher, ready_file, script_timeout_s=300)
    except RuntimeError as error:
        print(json.dumps({"error": str(error)}))
        return 1
    try:
        time.sleep(1)  # the page's own start-up work
        result = session.run_async(SCRIPT, calls, batch)
    finally:
        session.close()
    if not isinstance(result, dict) or "error" in result:
        print(json.dumps({"error": json.dumps(result)}))
        return 1
    each = result["each"]
    fractional = any(abs(v - round(v)) > 1e-6 for v in each)
    print(json.dumps({
        "calls": calls,
        "answer": result["answer"],
        "mean_ms": result["total"] / calls,
        "median_ms": median(each),
        "sub_ms_clock": fractional,
        "batch": batch,
        "batch_median_ms": median(result["batches"]),
        "batch_min_ms": min(result["batches"]),
        "batch_max_ms": max(result["batches"]),
    }))
    return 0


if __name__ == "__main__":
    sys.exit(main())
