#!/usr/bin/env bash
# The static checks: the C++ sources formatted as .clang-format says, the includes of src/ only
# pointing down its layers, the portable code (the zoralt_base, zoralt_windows_rules and
# zoralt_core libraries) through clang-tidy with the checks in .clang-tidy, and the page through
# its linter (ESLint). Fails on any finding.
#
#   scripts/lint.sh [format|layers|page|tidy]...      default: all four
#
# clang-tidy reads the compile commands of build-lint/, a tree configured here (never built)
# without precompiled headers, which clang-tidy cannot share with the compiler.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
cd "$root"
steps=("$@")
if ((${#steps[@]} == 0)); then steps=(format layers page tidy); fi
failed=()

for step in "${steps[@]}"; do
  case "$step" in
    format)
      echo "== lint: clang-format"
      mapfile -t sources < <(git ls-files -- '*.cpp' '*.h' '*.c')
      if ! clang-format --dry-run -Werror "${sources[@]}"; then
        failed+=("clang-format (clang-format -i the files above)")
      fi
      ;;
    layers)
      echo "== lint: layers (includes point down the layers of src/)"
      if ! python3 "$root/scripts/check_layers.py" "$root/src"; then
        failed+=("layers (the includes above reach up a layer)")
      fi
      ;;
    page)
      echo "== lint: the page (ESLint)"
      if ! (cd ui && npm run --silent lint); then failed+=("eslint (ui/)"); fi
      ;;
    tidy)
      echo "== lint: clang-tidy (the portable code)"
      CC=clang CXX=clang++ cmake -G Ninja -S "$root" -B "$root/build-lint" -DZORALT_PCH=OFF \
        -DZORALT_BUILD_TESTS=OFF -DZORALT_BUILD_BENCH=OFF >/dev/null
      # The portable libraries' own sources, as CMakeLists.txt lists them.
      mapfile -t sources < <(sed -n '/^add_library(zoralt_\(base\|windows_rules\|core\) STATIC/,/^)/p' CMakeLists.txt |
        grep -o 'src/[^ ]*\.cpp')
      log="$root/build-lint/clang-tidy.log"
      # A file whose whole preprocessed text, compile flags, checks and clang-tidy are the same as
      # in a run that passed cannot fail now: those are skipped (cache in $tidy_cache).
      tidy_cache="${XDG_CACHE_HOME:-$HOME/.cache}/zoralt/clang-tidy"
      mkdir -p "$tidy_cache"
      mapfile -t keyed < <(python3 "$root/scripts/tidy_keys.py" "$root/build-lint/compile_commands.json" \
        "$root/.clang-tidy" "${sources[@]}")
      pending=()
      for line in "${keyed[@]}"; do
        [[ -e "$tidy_cache/${line%% *}" ]] || pending+=("${line#* }")
      done
      echo "lint: clang-tidy over ${#pending[@]} of ${#sources[@]} files (the rest passed before as they are)"
      # One process per file, as many at once as there are cores.
      if ((${#pending[@]})) && ! printf '%s\n' "${pending[@]}" |
        xargs -P "$jobs" -n 1 clang-tidy -p "$root/build-lint" --quiet --warnings-as-errors='*' >"$log" 2>&1; then
        grep -E -A3 'warning:|error:' "$log" | head -200
        failed+=("clang-tidy (the whole log: $log)")
      else
        for line in "${keyed[@]}"; do : >"$tidy_cache/${line%% *}"; done
      fi
      ;;
    *) echo "lint: unknown step $step" >&2; exit 2 ;;
  esac
done

if ((${#failed[@]})); then
  echo "lint: failed: ${failed[*]}" >&2
  exit 1
fi
echo "lint: ${steps[*]}: clean"
