#!/usr/bin/env python3
"""From a keystroke in the search field to the updated list on screen, timed inside the real page.

usage: keystroke_to_frame.py [--clipboard] PORT LAUNCHER [ROUNDS] [READY_FILE] [BUNDLE]

Talks to a WebKitWebDriver already listening on 127.0.0.1:PORT, has it start LAUNCHER with
--automation (shown), waits for the page, then for each query of the table below, ROUNDS times:
empties the field, lets two frames pass, writes the query into the field as one input event
(what a keystroke does) and takes two times, both from performance.now() at the input event:
  dom   - the result list's DOM has changed (first MutationObserver callback);
  frame - the next frame after it has been produced (a message posted from its animation-frame
          callback runs once the frame's style, layout and paint are done).
Prints one JSON object: per query the median and 95th percentile of both, and the first row; and
the same for a one-character change of a tiny element of the script's own, the yardstick.
With BUNDLE (bench/page/instant_actions_bench.ts bundled as one script), that script runs first in
the same page: the instant actions built for each query, timed in the web view's own engine.
With --clipboard, the page is first switched to the clipboard view (by typing "cb") and the queries
filter the clipboard history instead.
"""
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from page_session import PageSession  # noqa: E402

QUERIES = ["123", "now", "1700000000", "2026-12-25", "uuid", "json [1,2]", "case hello world",
           "b64 hello", "url a b", "count a b c", "lorem 2", "!", "lock", "turn off",
           "www.example.com", "report", "kill x"]
# In the clipboard view: a word in many entries, one in few, and one in none (every entry scanned).
CLIPBOARD_QUERIES = ["warn", "straße", "zzzz-no-match", "e"]


SCRIPT = r"""
const [queries, rounds, clipboardView, done] = arguments;
const field = document.querySelector('.search-field');
const list = document.querySelector('.mode-body');
const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
const afterFrame = () => new Promise((resolve) => requestAnimationFrame(() => {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => resolve(performance.now());
  channel.port2.postMessage(0);
}));
const type = (text) => {
  field.value = text;
  field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: text }));
};
(async () => {
  if (clipboardView) {
    type('cb');
    for (let i = 0; i < 1200 && !document.querySelector('.view-card'); ++i) await frame();
  }
  const rowTitle = clipboardView ? '.view-card .clipboard-preview' : '.search-item-row .item-title';
  const results = {};
  for (const query of queries) {
    const dom = [], shown = [];
    for (let round = 0; round < rounds; ++round) {
      type('');
      await frame(); await frame();
      let domAt = 0;
      const observer = new MutationObserver(() => { if (!domAt) domAt = performance.now(); });
      observer.observe(list, { childList: true, subtree: true, characterData: true, attributes: true });
      const start = performance.now();
      type(query);
      const frameAt = await afterFrame();
      observer.disconnect();
      dom.push((domAt || frameAt) - start);
      shown.push(frameAt - start);
    }
    const first = document.querySelector(rowTitle);
    results[query] = { dom, shown, first: first ? first.textContent : null };
  }
  // The yardstick: the same measurement for a one-character change of a tiny element of its
  // own, which is what the engine and the display cost before the launcher does anything.
  const probe = document.createElement('div');
  probe.style.cssText = 'position:fixed;left:0;top:0;width:8px;height:8px;font-size:6px;color:#fff;';
  document.body.append(probe);
  const dom = [], shown = [];
  for (let round = 0; round < rounds; ++round) {
    await frame(); await frame();
    const start = performance.now();
    probe.textContent = String(round % 10);
    const domAt = performance.now();
    const frameAt = await afterFrame();
    dom.push(domAt - start);
    shown.push(frameAt - start);
  }
  probe.remove();
  results['(yardstick: one character)'] = { dom, shown, first: null };
  type('');
  done(results);
})().catch((error) => done({ error: String(error) }));
"""


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def main():
    clipboard_view = "--clipboard" in sys.argv
    argv = [arg for arg in sys.argv if arg != "--clipboard"]
    port, launcher = int(argv[1]), argv[2]
    rounds = int(argv[3]) if len(argv) > 3 else 30
    ready_file = argv[4] if len(argv) > 4 else None
    bundle = open(argv[5]).read() if len(argv) > 5 else None
    try:
        session = PageSession(port, launcher, ready_file, script_timeout_s=600)
    except RuntimeError as error:
        print(json.dumps({"error": str(error)}))
        return 1
    try:
        time.sleep(2)  # the page's own start-up work and first frames
        instant = None
        if bundle:
            instant = session.run(bundle + "\nreturn globalThis.__instantActionsBench(31, 200);", timeout=600)
        result = session.run_async(SCRIPT, CLIPBOARD_QUERIES if clipboard_view else QUERIES, rounds, clipboard_view)
    finally:
        session.close()
    if not isinstance(result, dict) or "error" in result:
        print(json.dumps({"error": json.dumps(result)}))
        return 1
    summary = {}
    for query, r in result.items():
        summary[query] = {
            "dom_median_ms": percentile(r["dom"], 0.5), "dom_p95_ms": percentile(r["dom"], 0.95),
            "frame_median_ms": percentile(r["shown"], 0.5), "frame_p95_ms": percentile(r["shown"], 0.95),
            "first_row": r["first"],
        }
    print(json.dumps({"rounds": rounds, "queries": summary, "instant_actions": instant}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
