#!/usr/bin/env bash
# Configures and builds Zoralt into build/: everything (the launcher build/zoralt, the companion
# build/zoralt-call, and the tests and benchmarks where their libraries are installed), or only the
# targets given, e.g. `scripts/build.sh zoralt zoralt-call`.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cmake --preset release -S "$root" >/dev/null
targets=()
if (($#)); then targets=(--target "$@"); fi
cmake --build "$root/build" -j"$(nproc)" "${targets[@]}"
