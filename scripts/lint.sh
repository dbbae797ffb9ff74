#!/usr/bin/env bash
# The static checks: the C++ sources formatted as .clang-format says, the portable core through
# clang-tidy with the checks in .clang-tidy, and the page through its linter (ESLint). Fails on
# any finding.
#
#   scripts/lint.sh [format|page|tidy]...      default: all three
#
# clang-tidy reads the compile commands of build-lint/, a tree configured here (never built)
# without precompiled headers, which clang-tidy cannot share with the compiler.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
cd "$root"
steps=("$@")
if ((${#steps[@]} == 0)); then steps=(format page tidy); fi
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
    page)
      echo "== lint: the page (ESLint)"
      if ! (cd ui && npm run --silent lint); then failed+=("eslint (ui/)"); fi
      ;;
    tidy)
      echo "== lint: clang-tidy (the portable core)"
      CC=clang CXX=clang++ cmake -G Ninja -S "$root" -B "$root/build-lint" -DZORALT_PCH=OFF \
        -DZORALT_BUILD_TESTS=OFF -DZORALT_BUILD_BENCH=OFF >/dev/null
      # Everything but the platforms and the desktop host's start-up.
      mapfile -t sources < <(git ls-files -- 'src/support/*.cpp' 'src/app/*.cpp' 'src/commands/*.cpp' \
        'src/services/*.cpp' | grep -v -e '^src/app/launcher.cpp' -e '^src/app/main.cpp')
      log="$root/build-lint/clang-tidy.log"
      # One process per file, as many at once as there are cores.
      if ! printf '%s\n' "${sources[@]}" |
        xargs -P "$jobs" -n 1 clang-tidy -p "$root/build-lint" --quiet --warnings-as-errors='*' >"$log" 2>&1; then
        grep -E -A3 'warning:|error:' "$log" | head -200
        failed+=("clang-tidy (the whole log: $log)")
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
