#!/usr/bin/env bash
# The static checks: the C++ sources formatted as .clang-format says, the portable core through
# clang-tidy with the checks in .clang-tidy, and the page through its linter (ESLint). Fails on
# any finding.
#
#   scripts/lint.sh [compile-database-folder]
#
# clang-tidy reads the compile commands of a configured build tree (build-lint/ by default,
# configured here without precompiled headers, which clang-tidy cannot share with the compiler).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
cd "$root"
failed=()

echo "== lint: clang-format"
mapfile -t cpp_sources < <(git ls-files -- '*.cpp' '*.h' '*.c')
if ! clang-format --dry-run -Werror "${cpp_sources[@]}"; then
  failed+=("clang-format (run: clang-format -i on the files above)")
fi

echo "== lint: clang-tidy"
database="${1:-}"
if [[ -z "$database" ]]; then
  database="$root/build-lint"
  CC=clang CXX=clang++ cmake -G Ninja -S "$root" -B "$database" -DZORALT_PCH=OFF -DZORALT_BUILD_TESTS=OFF \
    -DZORALT_BUILD_BENCH=OFF >/dev/null
fi
# The portable core: everything but the platforms and the desktop host's start-up.
mapfile -t tidy_sources < <(git ls-files -- 'src/support/*.cpp' 'src/app/*.cpp' 'src/commands/*.cpp' \
  'src/services/*.cpp' | grep -v -e '^src/app/launcher.cpp' -e '^src/app/main.cpp')
tidy_log="$(mktemp)"
trap 'rm -f "$tidy_log"' EXIT
# One process per file, as many at once as there are cores.
if ! printf '%s\n' "${tidy_sources[@]}" |
  xargs -P "$jobs" -n 1 clang-tidy -p "$database" --quiet --warnings-as-errors='*' >"$tidy_log" 2>&1; then
  grep -E 'warning:|error:' -A3 "$tidy_log" | head -200
  failed+=("clang-tidy")
fi

echo "== lint: page (ESLint)"
if ! (cd ui && npm run --silent lint); then failed+=("eslint (ui/)"); fi

if ((${#failed[@]})); then
  echo "lint: failed: ${failed[*]}" >&2
  exit 1
fi
echo "lint: clean"
