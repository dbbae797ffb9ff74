#!/usr/bin/env bash
# Installs what Zoralt needs on Debian 12: to build and run it; with --test also to test it, and
# with --windows to cross-build it for Windows and test that build under Wine (scripts/windows.sh).
# Idempotent: packages already present are not touched, so a second run costs a second or two.
# Run as root.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# What building and running the launcher needs (scripts/run.sh), the headless screenshot included.
run_packages=(
  build-essential cmake ninja-build pkg-config git
  nlohmann-json3-dev libutf8proc-dev libglib2.0-dev libx11-dev libxfixes-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  # the native clipboard watch under Wayland: the client library, and the scanner that turns the
  # data-control protocol descriptions into code at build time
  libwayland-dev libwayland-bin
  # the panel above every window, fullscreen ones included, on Wayland desktops that offer layers
  libgtk-layer-shell-dev
  libpng-dev libjpeg62-turbo-dev libwebp-dev
  # the page's icons are emoji, which a bare system has no font for
  fonts-noto-color-emoji
  # the headless path: a private X server, the shortcut pressed, a screenshot
  xvfb xdotool imagemagick
)
# What the tests, the benchmarks and the checks need on top (scripts/test.sh: setup.sh --test).
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xclip x11-utils openbox webkit2gtk-driver fonts-dejavu-core dbus-daemon dbus-bin
  hyperfine fd-find python3
  qpdf poppler-utils
  # a private headless Wayland session for the Wayland tests (sway with XWayland), and the
  # clipboard tools its native programs copy and paste with
  sway xwayland wl-clipboard
  # what the session's screen shows, read a pixel at a time
  grim
  # xhost: the session's XWayland, run as another user, is told to admit the tests' root
  x11-xserver-utils
  # the sanitizer tree and fuzzing: clang with its libFuzzer and sanitizer runtimes, its linker,
  # and its format and lint tools
  clang libclang-rt-14-dev lld clang-format clang-tidy
  # the compiler cache that spares the test command what did not change since its last run
  ccache
  # the global shortcut on Wayland desktops: the real portal front end (run on a private bus over a
  # back end of the tests' own), and GNOME's keybinding schemas (compiled into a private folder)
  xdg-desktop-portal gnome-settings-daemon-common
  # the package's checks: its desktop entry and AppStream metadata validated, the Debian package
  # built with dependencies read from the programs, and lintian over it
  desktop-file-utils appstream dpkg-dev lintian
)

# What the Windows build needs (scripts/windows.sh: setup.sh --windows): the mingw-w64 cross
# compiler with POSIX threads, static zlib for Windows, the assembler of libjpeg-turbo's SIMD code,
# the tools that unpack Debian's source packages of the other libraries, GoogleTest's sources, NSIS
# for the installer (makensis), and Wine to run the tests (tini reaps what Wine leaves behind; xclip
# copies on the X side of its clipboard).
windows_packages=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev nasm dpkg-dev
  libgtest-dev libgmock-dev
  nsis
  wine64 xvfb tini xclip
)

apt_packages=("${run_packages[@]}")
for option in "$@"; do
  case "$option" in
    --test) apt_packages+=("${test_packages[@]}") ;;
    --windows) apt_packages+=("${windows_packages[@]}") ;;
    *) echo "usage: setup.sh [--test] [--windows]" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${apt_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "setup: missing packages: ${missing[*]} (run this script as root to install them)" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Node.js 20 and npm come with the machine image (Debian's own nodejs is older than the page's
# tool chain needs); check rather than replace them.
if [[ -f "$root/ui/package.json" ]] && ! command -v npm >/dev/null; then
  echo "setup: Node.js 20 with npm is required for the page (ui/)" >&2
  exit 1
fi

# The page's npm packages, pinned by package-lock.json.
if [[ -f "$root/ui/package.json" ]]; then
  if [[ ! -d "$root/ui/node_modules" || "$root/ui/package-lock.json" -nt "$root/ui/node_modules/.package-lock.json" ]]; then
    (cd "$root/ui" && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
