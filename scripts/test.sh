#!/usr/bin/env bash
# Sets up, builds and runs every check, in three build trees:
#   build-asan/  clang with AddressSanitizer + UndefinedBehaviorSanitizer: every C++ test, then the
#                fuzz targets for a bounded time;
#   build-tsan/  the threaded code's tests under ThreadSanitizer;
#   build/       the programs as shipped: the tests that run them (e2e, cli), the page's checks
#                and tests, and the benchmarks compiled; its CTest summary is the last thing printed.
# The lint comes first, as it takes seconds and its findings are the cheapest to fix.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
started=$SECONDS
phase() { printf '== %s (at %d s)\n' "$1" $((SECONDS - started)); }

"$root/scripts/setup.sh" --test

phase "lint"
"$root/scripts/lint.sh"

phase "sanitizer build (ASan + UBSan)"
cmake --preset asan -S "$root" -DZORALT_BUILD_TESTS=ON >/dev/null
cmake --build "$root/build-asan" -j"$jobs"
phase "sanitizer tests"
(
  cd "$root/build-asan"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ZORALT_REQUIRE_X11=1 \
    ctest --output-on-failure -j"$jobs" --timeout 300 -LE ui
)

# Bounded fuzzing of the parsers, the file loaders, the image decoders and the bridge, then the
# threaded code under ThreadSanitizer. ZORALT_FUZZ_SECONDS sets the time per fuzz target.
phase "fuzzing (libFuzzer)"
"$root/scripts/fuzz.sh" "${ZORALT_FUZZ_SECONDS:-15}"
phase "ThreadSanitizer"
"$root/scripts/tsan.sh"

phase "build"
cmake --preset release -S "$root" -DZORALT_BUILD_TESTS=ON -DZORALT_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build" -j"$jobs" --target zoralt zoralt-call program_tests bench
phase "tests of the programs as shipped, and of the page"
cd "$root/build"
ZORALT_REQUIRE_X11=1 ctest --output-on-failure -j"$jobs" --timeout 300 -L 'e2e|cli|ui'
phase "done"
