#!/usr/bin/env python3
"""A flood of bridge requests from inside the page, and the launcher's memory around it.

usage: bridge_flood.py PORT LAUNCHER DRIVER_PID READY_FILE [REQUESTS] [ROUNDS] [SETTLE_S]

Has the WebKitWebDriver on 127.0.0.1:PORT (process DRIVER_PID) start LAUNCHER, waits for its page,
lets it settle, then ROUNDS times: posts REQUESTS bridge requests in one go, none awaited before
the next is posted, a seeded mix of get_app_version and unknown names nope_<i> (whose error
answer, "Command nope_<i> not found", echoes i). The page notes the order in which the answers
arrive and checks each against its request; the wall time runs from the first post to the last
answer. USS and RSS of the launcher and the processes below it (its web processes) are taken
idle before, right after each flood and SETTLE_S seconds later. Prints one JSON object.
"""
import json
import os
import signal
import sys
import time

import procs

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from page_session import PageSession  # noqa: E402

FLOOD = r"""
const [count, seed, done] = arguments;
const bridge = window.webkit.messageHandlers.zoralt;
(async () => {
  const expectedVersion = (await bridge.postMessage({ id: 900000000, cmd: 'get_app_version', args: '{}' })).value;
  // Which requests ask for the version: a seeded coin per request, about half.
  const asksVersion = new Uint8Array(count);
  let state = seed >>> 0;
  for (let i = 0; i < count; ++i) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    asksVersion[i] = (state >>> 16) & 1;
  }
  const order = new Int32Array(count);
  const seen = new Uint8Array(count);
  let settled = 0, rejected = 0, wrong = 0, repeated = 0;
  const wrongSamples = [];
  let finish;
  const allSettled = new Promise((resolve) => { finish = resolve; });
  const note = (i, reply, error) => {
    if (seen[i]) ++repeated;
    seen[i] = 1;
    order[settled++] = i;
    if (error !== undefined) {
      ++rejected;
      if (wrongSamples.length < 5) wrongSamples.push({ i, rejected: String(error) });
    } else {
      const right = asksVersion[i]
        ? reply && reply.ok === true && reply.value === expectedVersion
        : reply && reply.ok === false && reply.value === `Command nope_${i} not found`;
      if (!right) {
        ++wrong;
        if (wrongSamples.length < 5) wrongSamples.push({ i, asked: asksVersion[i] ? 'get_app_version' : `nope_${i}`, reply });
      }
    }
    if (settled === count) finish();
  };
  const start = performance.now();
  for (let i = 0; i < count; ++i) {
    const cmd = asksVersion[i] ? 'get_app_version' : `nope_${i}`;
    bridge.postMessage({ id: 1000000 + i, cmd, args: '{}' }).then((reply) => note(i, reply), (error) => note(i, null, error));
  }
  const posted = performance.now();
  const gaveUp = await Promise.race([allSettled.then(() => false),
    new Promise((resolve) => setTimeout(() => resolve(true), 120000))]);
  const end = performance.now();
  let outOfOrder = 0, firstOutOfOrder = -1;
  for (let k = 0; k < settled; ++k) {
    if (order[k] !== k) { ++outOfOrder; if (firstOutOfOrder < 0) firstOutOfOrder = k; }
  }
  let versionRequests = 0;
  for (let i = 0; i < count; ++i) versionRequests += asksVersion[i];
  done({ count, versionRequests, settled, rejected, wrong, repeated, outOfOrder, firstOutOfOrder, gaveUp,
         unanswered: count - settled, wrongSamples, expectedVersion,
         postMs: posted - start, wallMs: end - start });
})().catch((error) => done({ error: String(error) }));
"""


def main():
    # Ended from outside: the finally blocks still end the session and the programs started here.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    port, launcher, driver_pid, ready_file = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4]
    count = int(sys.argv[5]) if len(sys.argv) > 5 else 10000
    rounds = int(sys.argv[6]) if len(sys.argv) > 6 else 1
    settle_s = float(sys.argv[7]) if len(sys.argv) > 7 else 10
    session = PageSession(port, launcher, ready_file)
    try:
        pid = procs.find_below(driver_pid, "zoralt")
        if pid is None:
            print(json.dumps({"error": "no zoralt process below the driver"}))
            return 1
        time.sleep(5)  # the page's start-up work and the catalogue scan
        result = {"launcher_pid": pid, "memory": [dict(procs.tree_memory(pid), label="idle before")], "rounds": []}
        for round_ in range(1, rounds + 1):
            ticks = procs.cpu_ticks(pid)
            flood = session.run_async(FLOOD, count, 20260101 + round_)
            if isinstance(flood, dict):
                flood["launcher_cpu_s"] = (procs.cpu_ticks(pid) - ticks) / procs.TICKS_PER_SECOND
            result["memory"].append(dict(procs.tree_memory(pid), label=f"right after flood {round_}"))
            result["rounds"].append(flood)
            if not isinstance(flood, dict) or "error" in flood:
                break
            time.sleep(settle_s)
            result["memory"].append(dict(procs.tree_memory(pid), label=f"{settle_s:g} s after flood {round_}"))
        # The page still answers one request, after all that.
        result["after"] = session.run_async(
            "const done = arguments[0]; window.webkit.messageHandlers.zoralt.postMessage("
            "{ id: 900000001, cmd: 'get_app_version', args: '{}' }).then(done, (e) => done(String(e)));")
    finally:
        session.close()
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
