#!/usr/bin/env bash
# Cross-builds Zoralt for 64-bit Windows in build-windows/ and runs its tests under Wine.
#
# usage: scripts/windows.sh [build] [test]   (both when none is named)
#   build  installs what it needs (setup.sh --windows), builds the libraries once into
#          build-windows/deps (scripts/windows/deps.sh) and the programs and tests with the
#          mingw-w64 toolchain (preset windows: cmake/toolchains/mingw-w64-x86_64.cmake);
#   test   runs the Windows tests with CTest, each test program through wine64, in a private Wine
#          session (scripts/windows/wine-session: prefix, HOME and X server of its own under
#          build-windows/wine).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-windows"
toolchain="$root/cmake/toolchains/mingw-w64-x86_64.cmake"
steps=("$@")
((${#steps[@]})) || steps=(build test)

for step in "${steps[@]}"; do
  case "$step" in
    build)
      "$root/scripts/setup.sh" --windows
      bash "$root/scripts/windows/deps.sh" "$build/deps" "$toolchain"
      cmake --preset windows -S "$root" >/dev/null
      cmake --build "$build" -j"$(nproc)"
      ;;
    test)
      "$root/scripts/windows/wine-session" "$build/wine" \
        ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 300
      ;;
    *)
      echo "usage: scripts/windows.sh [build] [test]" >&2
      exit 2
      ;;
  esac
done
