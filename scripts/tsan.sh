#!/usr/bin/env bash
# Builds the tests of everything that runs threads with ThreadSanitizer in build-tsan/ and runs
# them: the clipboard monitor and the history lock, the catalogue
# publication and the search workers, the single-instance listener, the dispatcher and the page's
# request queue. Any reported race fails the run.
#
#   scripts/tsan.sh [build|run]      default: both
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-tsan"
jobs=$(($(nproc) < 2 ? $(nproc) : 2))
step="${1:-all}"

if [[ "$step" != run ]]; then
  cmake --preset tsan -S "$root" -DZORALT_BUILD_TESTS=ON >/dev/null
  cmake --build "$build" -j"$jobs" --target threaded_tests
fi
[[ "$step" == build ]] && exit 0

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:exitcode=66"
# ThreadSanitizer's fixed memory layout clashes with the wider address randomisation of recent
# kernels; running without randomisation (inherited by every test process) avoids that and
# changes nothing else for these tests.
run=()
if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then run=(setarch "$(uname -m)" -R); fi
# Only the threaded tests are built here: -L . leaves out the placeholders of the others, -LE ui
# the page's checks.
"${run[@]}" ctest --test-dir "$build" -L . -LE ui --output-on-failure -j"$jobs" --timeout 300
