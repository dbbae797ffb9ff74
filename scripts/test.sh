#!/usr/bin/env bash
# Sets up, builds and runs every check, in four build trees:
#   build-asan/     clang with AddressSanitizer + UndefinedBehaviorSanitizer: every C++ test, then
#                   the fuzz targets for a bounded time;
#   build-tsan/     the threaded code's tests under ThreadSanitizer;
#   build/          the programs as shipped: the tests that run them (e2e, cli), their installation
#                   and Debian package (install), the page's checks and tests, and the benchmarks
#                   compiled;
#   build-windows/  the core, the Win32 facilities and zoralt-call.exe cross-built for Windows,
#                   tested under Wine (scripts/windows.sh);
# and the lint (scripts/lint.sh). Its last lines are the shipped programs' CTest summary and the
# time each step started at.
#
# The end-to-end tests spend much of their time waiting on X, WebKit and timers, and run one at a
# time; the other trees are built beside them at the lowest priority, so they take only the CPU
# the tests leave idle, and clang-tidy runs the same way beside the last tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
logs="$root/build-logs"
started=$SECONDS
phase() { printf '== %s (at %d s)\n' "$1" $((SECONDS - started)); }

"$root/scripts/setup.sh" --test --windows
mkdir -p "$logs"

# background <name> <command...>: runs the command at the lowest priority, its output in
# build-logs/<name>.log; finish <name> waits for it and fails the run, showing the log, if it failed.
declare -A background_pids
trap 'for pid in "${background_pids[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT
background() {
  local name="$1"
  shift
  nice -n 19 "$@" >"$logs/$name.log" 2>&1 &
  background_pids[$name]=$!
}
finish() {
  if ! wait "${background_pids[$1]}"; then
    tail -n 60 "$logs/$1.log" >&2
    echo "test.sh: $1 failed (the whole log: $logs/$1.log)" >&2
    exit 1
  fi
}

phase "lint: format, layers and page"
"$root/scripts/lint.sh" format layers page

phase "sanitizer build (ASan + UBSan)"
cmake --preset asan -S "$root" -DZORALT_BUILD_TESTS=ON >/dev/null
cmake --build "$root/build-asan" -j"$jobs"

phase "sanitizer tests (the ThreadSanitizer, release and Windows trees built beside them)"
background builds bash -c "'$root/scripts/tsan.sh' build &&
  cmake --preset release -S '$root' -DZORALT_BUILD_TESTS=ON -DZORALT_BUILD_BENCH=ON >/dev/null &&
  cmake --build '$root/build' -j$jobs --target zoralt zoralt-call program_tests bench &&
  '$root/scripts/windows.sh' build"
(
  cd "$root/build-asan"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ZORALT_REQUIRE_X11=1 \
    ctest --output-on-failure -j"$jobs" --timeout 300 -LE ui
)

# Bounded fuzzing of the parsers, the file loaders, the image decoders and the bridge.
# ZORALT_FUZZ_SECONDS sets the time per fuzz target.
phase "fuzzing (libFuzzer)"
"$root/scripts/fuzz.sh" "${ZORALT_FUZZ_SECONDS:-15}"

phase "ThreadSanitizer, release and Windows builds"
finish builds
phase "ThreadSanitizer tests"
"$root/scripts/tsan.sh" run

phase "tests of the programs as shipped, and of the page (clang-tidy beside them)"
background tidy "$root/scripts/lint.sh" tidy
(
  cd "$root/build"
  ZORALT_REQUIRE_X11=1 ctest --output-on-failure -j"$jobs" --timeout 300 -L 'e2e|cli|install|ui'
)
phase "Windows tests under Wine"
"$root/scripts/windows.sh" test
phase "lint: clang-tidy"
finish tidy
phase "done"
