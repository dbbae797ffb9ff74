#!/usr/bin/env bash
# The launcher page: (1) from a keystroke to the updated list on screen, in the real web view, for
# the typical queries of the instant actions (goal: within one 16 ms frame); (2) the size of the
# built page (JavaScript, CSS, fonts), raw and gzipped; (3) building the instant actions for each
# typical query, in the web view's engine (goal: median well under 1 ms).
#
# usage: bench/page_bench.sh [build-dir]   (default <repo>/build; needs its zoralt and host_keeper)
# Knobs: ROUNDS=30 per query, SETTLE_SECONDS=20 before the memory is read. Runs on a private Xvfb
# in a temporary home with the session bus off; the only network traffic is to WebKitWebDriver on
# the loopback interface. Then (1b) from a keystroke to file rows listed and to their images
# shown, and the memory of the launcher's processes once such rows have been shown, and (4) from a
# keystroke to the updated list in the clipboard view, with the history at its size bound (16 MiB).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_init page_bench "${1:-}"
rounds=${ROUNDS:-30}
need_built "$build/zoralt" "$keeper"
need_tools Xvfb WebKitWebDriver curl python3 npx

use_home "$work/home"
mkdir -p "$HOME/Documents"
for i in $(seq 40); do : >"$HOME/Documents/report-$i.txt"; done

echo "== 2. built page size"
(cd "$repo/ui" && npx vite build --outDir "$work/page" --emptyOutDir >/dev/null)
python3 - "$work/page" <<'PY'
import gzip, os, sys
root = sys.argv[1]
groups = {"javascript": (".js",), "css": (".css",), "fonts": (".woff2", ".woff"), "html": (".html",)}
total_raw = total_gz = 0
for name, suffixes in groups.items():
    raw = gz = 0
    for folder, _, files in os.walk(root):
        for file in files:
            if file.endswith(suffixes):
                data = open(os.path.join(folder, file), "rb").read()
                raw += len(data); gz += len(gzip.compress(data, 9))
    total_raw += raw; total_gz += gz
    print(f"   {name:<10} {raw / 1024:8.1f} KiB   gzip {gz / 1024:7.1f} KiB")
print(f"   {'total':<10} {total_raw / 1024:8.1f} KiB   gzip {total_gz / 1024:7.1f} KiB")
PY

echo "== 1. keystroke to updated list on screen (ms; $rounds rounds per query; goal <= 16)"
start_xvfb 1280x800x24
start_driver driver || exit 1
(cd "$repo/ui" && npx rolldown ../bench/page/instant_actions_bench.ts --format iife --file "$work/instant.js" >/dev/null)
answer=$(timeout 900 python3 "$repo/bench/host/keystroke_to_frame.py" "$driver_port" "$build/zoralt" "$rounds" "$work/driver/ready" \
    "$work/instant.js")
python3 - "$answer" <<'PY'
import json, sys
r = json.loads(sys.argv[1])
if "error" in r:
    sys.exit("page_bench: " + r["error"])
print(f"   {'query':<18} {'DOM median':>10} {'p95':>6} {'frame median':>13} {'p95':>6}   first row")
for query, q in r["queries"].items():
    print(f"   {query:<18} {q['dom_median_ms']:10.2f} {q['dom_p95_ms']:6.2f} {q['frame_median_ms']:13.2f} "
          f"{q['frame_p95_ms']:6.2f}   {q['first_row']}")
print("== 3. building the instant actions, in the page's engine (ms per build; 31 samples of 200 builds)")
print(f"   {'query':<22} {'median':>9} {'p95':>9}  actions")
for query, q in r["instant_actions"].items():
    print(f"   {json.dumps(query):<22} {q['median_ms']:9.4f} {q['p95_ms']:9.4f}  {q['actions']}")
PY

echo "== 1b. rows with their images: keystroke to the report files listed and to their images shown (ms;" \
    "$rounds rounds), and memory once they have been shown (SETTLE_SECONDS=${SETTLE_SECONDS:-20} after)"
# The same driver starts a second launcher; its ready file is the one the first wrote.
rm -f "$work/driver/ready"
answer=$(timeout 600 python3 "$repo/bench/host/rows_with_images.py" "$driver_port" "$build/zoralt" "$rounds" \
    "$work/driver/ready" "${SETTLE_SECONDS:-20}")
python3 - "$answer" <<'PY'
import json, sys
r = json.loads(sys.argv[1])
if "error" in r:
    sys.exit("page_bench: " + r["error"])
print(f"   listed median {r['listed_median_ms']:.2f} p95 {r['listed_p95_ms']:.2f}   "
      f"with images median {r['imaged_median_ms']:.2f} p95 {r['imaged_p95_ms']:.2f}")
print(f"   USS {r['uss_kb'] / 1024:.1f} MB  RSS {r['rss_kb'] / 1024:.1f} MB  PSS {r['pss_kb'] / 1024:.1f} MB"
      f"  ({r['rows']} rows, {r['images']} with an image; USS: {', '.join(r['parts'])})")
PY

echo "== 4. keystroke to updated list in the clipboard view, history at its bound (ms; $rounds rounds per query)"
history_folder=$XDG_DATA_HOME/app.kelvane.zoralt
mkdir -p "$history_folder"
python3 "$repo/bench/host/full_history.py" "$history_folder/zor_clipboard.json" 2>&1 | sed 's/^/   /'
# The same driver starts a second launcher; its ready file is the one the first wrote.
rm -f "$work/driver/ready"
answer=$(timeout 900 python3 "$repo/bench/host/keystroke_to_frame.py" --clipboard "$driver_port" "$build/zoralt" \
    "$rounds" "$work/driver/ready")
python3 - "$answer" <<'PY'
import json, sys
r = json.loads(sys.argv[1])
if "error" in r:
    sys.exit("page_bench: " + r["error"])
print(f"   {'query':<28} {'DOM median':>10} {'p95':>6} {'frame median':>13} {'p95':>6}   first row")
for query, q in r["queries"].items():
    print(f"   {query:<28} {q['dom_median_ms']:10.2f} {q['dom_p95_ms']:6.2f} {q['frame_median_ms']:13.2f} "
          f"{q['frame_p95_ms']:6.2f}   {(q['first_row'] or '')[:40]}")
PY
