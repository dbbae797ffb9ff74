#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ (clang, ASan + UBSan) and runs each for a bounded
# time: first every kept regression input once, then fuzzing over the seed corpus, the
# regressions and the corpus that earlier runs grew in build-fuzz/corpus/. Fails on any crash,
# leak, hang or broken property; the input that caused it is left in build-fuzz/artifacts/.
#
#   scripts/fuzz.sh [seconds-per-target] [target...]      default: 15 s, every target
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-15}"
shift || true
build="$root/build-fuzz"
all_targets=(bridge_fuzz clipboard_history_file_fuzz desktop_entry_fuzz image_fuzz instance_message_fuzz
             settings_file_fuzz shortcut_text_fuzz snippet_file_fuzz)
targets=("$@")
if (($# == 0)); then targets=("${all_targets[@]}"); fi

# Two cores are shared with other builds: never more than two jobs.
jobs=$(($(nproc) < 2 ? $(nproc) : 2))
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORALT_FUZZ=ON \
  -DZORALT_BUILD_TESTS=OFF -DZORALT_BUILD_BENCH=OFF >/dev/null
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

failed=()
summary=()
for target in "${targets[@]}"; do
  binary="$build/fuzz/$target"
  seeds="$root/fuzz/corpus/$target"
  regressions="$root/fuzz/regressions/$target"
  grown="$build/corpus/$target"
  mkdir -p "$grown" "$build/artifacts" "$build/logs"
  log="$build/logs/$target.log"
  read -r -a limits <<<"$(limits_for "$target")"
  echo "== fuzz: $target (${seconds} s)"

  if [[ -d "$regressions" ]] && compgen -G "$regressions/*" >/dev/null; then
    if ! "$binary" "${limits[@]}" -timeout=10 "$regressions"/* >"$build/logs/$target.regressions.log" 2>&1; then
      echo "fuzz: $target: a kept regression input fails again; see $build/logs/$target.regressions.log" >&2
      failed+=("$target (regression)")
      continue
    fi
  fi

  dirs=("$grown")
  [[ -d "$seeds" ]] && dirs+=("$seeds")
  [[ -d "$regressions" ]] && dirs+=("$regressions")
  status=0
  "$binary" "${limits[@]}" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" "${dirs[@]}" >"$log" 2>&1 || status=$?
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  last="$(grep -E '^#[0-9]+' "$log" | tail -1 || true)"
  cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")"
  ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")"
  corpus="$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$last")"
  rate="$(sed -n 's/.* exec\/s: \([0-9]*\).*/\1/p' <<<"$last")"
  if ((status != 0)); then
    grep -E 'ERROR|SUMMARY|property broken|artifact_prefix' "$log" | head -5 >&2 || true
    failed+=("$target")
    result=FAILED
  else
    result=ok
  fi
  summary+=("$(printf '%-28s %12s %8s %7s %7s %7s  %s' "$target" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" \
    "${corpus:-?}" "$result")")
done

echo "== fuzz summary (${seconds} s per target; logs in $build/logs/)"
printf '%-28s %12s %8s %7s %7s %7s  %s\n' target executions exec/s cov ft corpus result
printf '%s\n' "${summary[@]}"
if ((${#failed[@]})); then
  echo "fuzz: failed: ${failed[*]} (inputs in $build/artifacts/; keep one in fuzz/regressions/<target>/)" >&2
  exit 1
fi
