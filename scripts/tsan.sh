#!/usr/bin/env bash
# Builds the tests of everything that runs threads with ThreadSanitizer in build-tsan/ and runs
# them (CTest label `threaded`): the clipboard monitor and the history lock, the catalogue
# publication and the search workers, the single-instance listener, the dispatcher and the page's
# request queue. Any reported race fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-tsan"
jobs=$(($(nproc) < 2 ? $(nproc) : 2))

cmake --preset tsan -S "$root" >/dev/null
cmake --build "$build" -j"$jobs" --target threaded_tests

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:exitcode=66"
# ThreadSanitizer's fixed memory layout clashes with the wider address randomisation of recent
# kernels; running without randomisation (inherited by every test process) avoids that and
# changes nothing else for these tests.
run=()
if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then run=(setarch "$(uname -m)" -R); fi
"${run[@]}" ctest --test-dir "$build" -L threaded --output-on-failure -j"$jobs" --timeout 300
