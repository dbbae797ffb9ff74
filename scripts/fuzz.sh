#!/usr/bin/env bash
# Builds the libFuzzer targets in build-asan/ (the sanitizer tree the tests use too: clang, ASan +
# UBSan) and runs each for a bounded time, as many at once as there are cores (two at most):
# first every kept regression input once, then fuzzing over the seed corpus, the regressions and
# the corpus that earlier runs grew in build-asan/fuzz-corpus/. Fails on any crash, leak, hang or
# broken property; the input that caused it is left in build-asan/fuzz-artifacts/.
#
#   scripts/fuzz.sh [seconds-per-target] [target...]      default: 15 s, every target
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-15}"
shift || true
build="$root/build-asan"
all_targets=(bridge_fuzz clipboard_history_file_fuzz image_fuzz instance_message_fuzz
             settings_file_fuzz shortcut_text_fuzz snippet_file_fuzz)
targets=("$@")
if (($# == 0)); then targets=("${all_targets[@]}"); fi

# Two cores are shared with other builds: never more than two jobs.
jobs=$(($(nproc) < 2 ? $(nproc) : 2))
cmake --preset asan -S "$root" >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

# The targets write their private HOME under TMPDIR; memory-backed when there is one, as they
# replace files (with fsync) for every input.
scratch_parent="$build/tmp"
[[ -d /dev/shm && -w /dev/shm ]] && scratch_parent=/dev/shm
mkdir -p "$scratch_parent"
scratch="$(mktemp -d "$scratch_parent/zoralt-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# The image decoders may legitimately hold a 16-bit RGBA image of the largest accepted size
# (512 MB); one allocation beyond 1 GB means a declared size was trusted.
limits_for() {
  case "$1" in
    image_fuzz | bridge_fuzz) echo "-rss_limit_mb=3072 -malloc_limit_mb=1024" ;;
    *) echo "-rss_limit_mb=2048 -malloc_limit_mb=256" ;;
  esac
}

# fuzz_one <target>: runs one target and writes its summary row (with "FAILED" when it failed)
# to $build/fuzz-logs/<target>.row.
fuzz_one() {
  local target="$1"
  local binary="$build/fuzz/$target"
  local seeds="$root/fuzz/corpus/$target"
  local regressions="$root/fuzz/regressions/$target"
  local grown="$build/fuzz-corpus/$target"
  local log="$logs/$target.log"
  local limits result status=0
  mkdir -p "$grown"
  read -r -a limits <<<"$(limits_for "$target")"

  if [[ -d "$regressions" ]] && compgen -G "$regressions/*" >/dev/null; then
    if ! "$binary" "${limits[@]}" -timeout=10 "$regressions"/* >"$logs/$target.regressions.log" 2>&1; then
      echo "fuzz: $target: a kept regression input fails again; see $logs/$target.regressions.log" >&2
      printf '%-28s %12s %8s %7s %7s %7s  %s' "$target" - - - - - "FAILED (regression)" >"$logs/$target.row"
      return
    fi
  fi

  local dirs=("$grown")
  [[ -d "$seeds" ]] && dirs+=("$seeds")
  [[ -d "$regressions" ]] && dirs+=("$regressions")
  "$binary" "${limits[@]}" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$target-" "${dirs[@]}" >"$log" 2>&1 || status=$?
  local runs last cov ft corpus rate
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  last="$(grep -E '^#[0-9]+' "$log" | tail -1 || true)"
  cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")"
  ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")"
  corpus="$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$last")"
  rate="$(sed -n 's/.* exec\/s: \([0-9]*\).*/\1/p' <<<"$last")"
  if ((status != 0)); then
    grep -E 'ERROR|SUMMARY|property broken|artifact_prefix' "$log" | head -5 >&2 || true
    result=FAILED
  else
    result=ok
  fi
  printf '%-28s %12s %8s %7s %7s %7s  %s' "$target" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" \
    "${corpus:-?}" "$result" >"$logs/$target.row"
}

logs="$build/fuzz-logs"
artifacts="$build/fuzz-artifacts"
mkdir -p "$logs" "$artifacts"
rm -f "$logs"/*.row
# Each target is one process on one core; running them side by side keeps every target's time.
running=0
for target in "${targets[@]}"; do
  echo "== fuzz: $target (${seconds} s)"
  fuzz_one "$target" &
  if ((++running >= jobs)); then
    wait -n || true
    ((running--))
  fi
done
wait

failed=()
summary=()
for target in "${targets[@]}"; do
  row="$(cat "$logs/$target.row" 2>/dev/null || printf '%-28s %s' "$target" "FAILED (no result)")"
  summary+=("$row")
  [[ "$row" == *FAILED* ]] && failed+=("$target")
done

echo "== fuzz summary (${seconds} s per target, $jobs at a time; logs in $logs/)"
printf '%-28s %12s %8s %7s %7s %7s  %s\n' target executions exec/s cov ft corpus result
printf '%s\n' "${summary[@]}"
if ((${#failed[@]})); then
  echo "fuzz: failed: ${failed[*]} (inputs in $artifacts/; keep one in fuzz/regressions/<target>/)" >&2
  exit 1
fi
