#!/usr/bin/env bash
# Builds the tests of everything that runs threads with ThreadSanitizer in build-tsan/ and runs
# them: the clipboard monitor and the history lock, the catalogue publication and the search
# workers, the single-instance listener, the dispatcher and the page's request queue. Any
# reported race fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-tsan"
tests=(clipboard_store_test search_service_test single_instance_test dispatcher_test request_queue_test)
jobs=$(($(nproc) < 2 ? $(nproc) : 2))

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORALT_TSAN=ON -DZORALT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target "${tests[@]}"

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:exitcode=66"
# ThreadSanitizer's fixed memory layout clashes with the wider address randomisation of recent
# kernels; running without randomisation avoids that and changes nothing else for these tests.
run=()
if command -v setarch >/dev/null && setarch "$(uname -m)" -R true 2>/dev/null; then run=(setarch "$(uname -m)" -R); fi

failed=()
for test in "${tests[@]}"; do
  echo "== tsan: $test"
  if ! "${run[@]}" "$build/tests/$test" --gtest_brief=1; then failed+=("$test"); fi
done
if ((${#failed[@]})); then
  echo "tsan: failed: ${failed[*]}" >&2
  exit 1
fi
echo "tsan: ${#tests[@]} test programs passed without a reported race"
