#!/usr/bin/env bash
# Sets up, builds and runs every test: once under AddressSanitizer + UndefinedBehaviorSanitizer,
# then the fuzz targets and the ThreadSanitizer tests, then the normal build, whose CTest summary
# is the last thing printed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

"$root/scripts/setup.sh"

echo "== sanitizer build (ASan + UBSan)"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DZORALT_SANITIZE=ON -DZORALT_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build-asan" -j"$jobs"
(
  cd "$root/build-asan"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ZORALT_REQUIRE_X11=1 \
    ctest --output-on-failure -j"$jobs" --timeout 300
)

# Bounded fuzzing of the parsers, the file loaders, the image decoders and the bridge, then the
# threaded code under ThreadSanitizer. ZORALT_FUZZ_SECONDS sets the time per fuzz target.
echo "== fuzzing (libFuzzer)"
"$root/scripts/fuzz.sh" "${ZORALT_FUZZ_SECONDS:-15}"
echo "== ThreadSanitizer"
"$root/scripts/tsan.sh"

echo "== build"
"$root/scripts/build.sh"
cd "$root/build"
ZORALT_REQUIRE_X11=1 ctest --output-on-failure -j"$jobs" --timeout 300
