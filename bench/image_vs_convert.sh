#!/usr/bin/env bash
# The clipboard image and the image exports, timed in one run:
#   1. build/bench/image_bench (Google Benchmark, medians of 10 repetitions): get_clipboard_image
#      on a 1920 × 1080 PNG that xclip holds on a private X server (first read, then cached), for
#      a screenshot-like picture (a desktop with two windows of text and a photo) and for a
#      photo-like fractal, the hard case; and the four encoders in memory on a 3840 × 2160 picture;
#   2. hyperfine, per format, in one run: build/bench/image_encode (decode the input PNG, encode,
#      write the file, as the save commands do) against ImageMagick's convert doing the same.
# usage: bench/image_vs_convert.sh [build-dir]    (default: <repo>/build)
# Needs hyperfine, ImageMagick, Xvfb, xclip and python3 (scripts/setup.sh installs them).
#
# Debian's ImageMagick policy forbids writing PDF, so for the PDF the convert side writes the
# same JPEG that our PDF wraps: a lower bound for convert, not a PDF of its own.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bench_init image_vs_convert "${1:-}"

bench=$build/bench/image_bench
encode=$build/bench/image_encode

need_tools hyperfine convert Xvfb xclip python3
need_built "$bench" "$encode"

# ImageMagick reads its settings from the home folder: a temporary one.
use_home "$work/home"

# The pictures: a reproducible 8-bit fractal (photo-like, hard to compress) at 4K for the encoders and
# at 1920 × 1080 for the clipboard.
convert -size 3840x2160 -seed 1 plasma:fractal -depth 8 "$work/input.png"
convert -size 1920x1080 -seed 2 plasma:fractal -depth 8 "$work/clip.png"

# A screenshot-like 1920 × 1080 picture: a desktop gradient, a document window of text with a photo
# in it, a terminal window, a panel.
python3 - "$work/shot.png" <<'PY'
import subprocess, sys
args = ["convert", "-size", "1920x1080", "gradient:#1d2b44-#3a5f8a",
        "-fill", "#f4f4f4", "-stroke", "#888", "-draw", "rectangle 120,90 1100,800",
        "-fill", "#2b2b2b", "-stroke", "none", "-draw", "rectangle 1180,140 1820,960",
        "-fill", "#e8e8e8", "-draw", "rectangle 120,90 1100,130",
        "-font", "DejaVu-Sans", "-pointsize", "15", "-fill", "black"]
for i in range(1, 34):
    args += ["-annotate", f"+140+{165 + i * 18}",
             f"Line {i}: The quick brown fox jumps over the lazy dog, 0123456789 - report_{i}.txt  modified 2026-12-{i % 28 + 1:02d}"]
args += ["-font", "DejaVu-Sans-Mono", "-pointsize", "14", "-fill", "#9fe870"]
for i in range(1, 44):
    args += ["-annotate", f"+1200+{170 + i * 18}", f"user@host:~/src$ make -j2 target_{i} && ./run --check {i}  [ok] {i * 37} ms"]
args += ["(", "-size", "420x300", "-seed", "3", "plasma:fractal", ")", "-geometry", "+600+470", "-composite",
         "-fill", "#202020", "-draw", "rectangle 0,1040 1920,1080", "-depth", "8", sys.argv[1]]
subprocess.run(args, check=True)
PY

start_xvfb 1280x800x24

# Runs image_bench while xclip holds the PNG $1 on the clipboard, with the benchmarks matching $2;
# then, as the yardstick for the first read, the same bytes fetched from the same owner by another
# client: xclip itself (one process per read, its start-up included). Most of a first read is
# this transfer, which the owner paces through its INCR chunks.
clipboard_runs() {
    local picture=$1 filter=$2 holder
    xclip -quiet -selection clipboard -t image/png -i "$picture" </dev/null >/dev/null 2>&1 &
    holder=$!
    keep_child "$holder"
    sleep 0.5
    ZORALT_BENCH_IMAGE=$work/input.png "$bench" --benchmark_filter="$filter" --benchmark_repetitions=10 \
        --benchmark_report_aggregates_only=true --benchmark_out="$work/bench.json" --benchmark_out_format=json >/dev/null 2>"$work/bench.err" ||
        { cat "$work/bench.err" >&2; return 1; }
    python3 - "$work/bench.json" <<'PY'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        print(f'{b["run_name"]:40s} {b["real_time"]:10.3f} {b["time_unit"]}' +
              (f'   file {b["file_bytes"] / 1e6:.2f} MB' if "file_bytes" in b else ""))
PY
    hyperfine --style none --warmup 2 --min-runs 20 --export-json "$work/xclip.json" \
        -n "xclip -o" "xclip -o -selection clipboard -t image/png" >/dev/null
    python3 - "$work/xclip.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
print(f'{"the transfer alone: xclip -o":40s} {r["median"] * 1000:10.3f} ms')
PY
    end_child "$holder"
}

echo "== in process: image_bench (median of 10 repetitions)"
echo "-- the clipboard holding a screenshot-like 1920 × 1080 PNG ($(stat -c %s "$work/shot.png") bytes)"
clipboard_runs "$work/shot.png" 'get_clipboard_image'
echo "-- the clipboard holding a photo-like 1920 × 1080 PNG ($(stat -c %s "$work/clip.png") bytes), and the encoders"
clipboard_runs "$work/clip.png" '.'

echo
echo "== as programs: image_encode against convert, one hyperfine run per format"
declare -A ours theirs
ours[png]="$encode $work/input.png $work/ours.png"
theirs[png]="convert $work/input.png $work/theirs.png"
ours[jpeg]="$encode $work/input.png $work/ours.jpg"
theirs[jpeg]="convert $work/input.png -quality 75 -sampling-factor 1x1 $work/theirs.jpg"
ours[webp]="$encode $work/input.png $work/ours.webp"
theirs[webp]="convert $work/input.png -define webp:lossless=true $work/theirs.webp"
ours[pdf]="$encode $work/input.png $work/ours.pdf"
theirs[pdf]="convert $work/input.png -quality 75 -sampling-factor 1x1 $work/theirs-for-pdf.jpg"
for format in png jpeg webp pdf; do
    hyperfine --style none --warmup 1 --min-runs 10 --export-json "$work/$format.json" \
        -n "zoralt $format" "${ours[$format]}" -n "convert $format" "${theirs[$format]}" >/dev/null
done
python3 - "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
print(f'{"format":8s} {"zoralt median":>14s} {"convert median":>15s} {"ratio":>7s} {"zoralt file":>12s} {"convert file":>13s}')
files = {"png": ("ours.png", "theirs.png"), "jpeg": ("ours.jpg", "theirs.jpg"),
         "webp": ("ours.webp", "theirs.webp"), "pdf": ("ours.pdf", "theirs-for-pdf.jpg")}
for fmt in ("png", "jpeg", "webp", "pdf"):
    ours, theirs = json.load(open(f"{work}/{fmt}.json"))["results"]
    size = lambda name: os.path.getsize(f"{work}/{name}") / 1e6
    print(f'{fmt:8s} {ours["median"] * 1000:11.1f} ms {theirs["median"] * 1000:12.1f} ms '
          f'{ours["median"] / theirs["median"]:6.2f}x {size(files[fmt][0]):9.2f} MB {size(files[fmt][1]):10.2f} MB')
PY
