#!/usr/bin/env bash
# Cross-builds the libraries Zoralt's Windows build links, from Debian's own source packages, into
# <deps-dir>/prefix (headers, static libraries, CMake package files). Each library is built once:
# a stamp holding its source version and this script's checksum says it is there, so a second run
# costs a second. zlib is Debian's libz-mingw-w64-dev; the others are built here:
#   utf8proc (its one C file), libpng, libjpeg-turbo, libwebp (their CMake builds, static only),
#   GoogleTest and GoogleMock (the sources of libgtest-dev, for the tests); the JSON library's
#   headers are copied from nlohmann-json3-dev.
#
# usage: scripts/windows/deps.sh <deps-dir> <toolchain-file>
# The sources are fetched with a private apt state inside <deps-dir> (its own deb-src list), so the
# machine's apt configuration is not changed.
set -euo pipefail
deps="$(mkdir -p "$1" && cd "$1" && pwd)"
toolchain="$2"
prefix="$deps/prefix"
jobs="$(nproc)"
script_sum="$(sha256sum "${BASH_SOURCE[0]}" "$toolchain" | sha256sum | cut -c1-16)"
mkdir -p "$prefix/include" "$prefix/lib" "$deps/src" "$deps/stamps"
export CCACHE_BASEDIR="$deps"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

apt_state="$deps/apt"
apt_options=(-o "Dir::State=$apt_state/state" -o "Dir::State::Status=/var/lib/dpkg/status"
  -o "Dir::Etc::SourceList=$apt_state/sources.list" -o "Dir::Etc::SourceParts=$apt_state/none"
  -o "Dir::Cache=$apt_state/cache" -o "APT::Sandbox::User=root" -o "Debug::NoLocking=1")
apt_ready=false
# source_of <package>: unpacks Debian's source of <package> under src/ once and prints its folder.
source_of() {
  local package="$1" folder
  folder="$(find "$deps/src" -maxdepth 1 -type d -name "$package-*" | head -n 1)"
  if [[ -z "$folder" ]]; then
    if ! $apt_ready; then
      mkdir -p "$apt_state/state/lists/partial" "$apt_state/cache/archives/partial" "$apt_state/none"
      printf '%s\n' "deb-src http://deb.debian.org/debian bookworm main" \
        "deb-src http://deb.debian.org/debian bookworm-updates main" \
        "deb-src http://deb.debian.org/debian-security bookworm-security main" >"$apt_state/sources.list"
      apt-get -qq "${apt_options[@]}" update >&2
      apt_ready=true
    fi
    # The newest source first (security updates included); where the mirror does not carry it,
    # the release's own.
    (cd "$deps/src" && { apt-get -qq "${apt_options[@]}" source "$package" >/dev/null 2>"$deps/src/$package.log" ||
      apt-get -qq "${apt_options[@]}" source "$package/bookworm" >/dev/null 2>>"$deps/src/$package.log"; })
    folder="$(find "$deps/src" -maxdepth 1 -type d -name "$package-*" | head -n 1)"
    [[ -n "$folder" ]] || { cat "$deps/src/$package.log" >&2; echo "deps: no source for $package" >&2; exit 1; }
  fi
  printf '%s\n' "$folder"
}
# built <name> <version>: true when the stamp says this version was built by this script.
built() { [[ "$(cat "$deps/stamps/$1" 2>/dev/null)" == "$2 $script_sum" ]]; }
stamp() { printf '%s %s\n' "$2" "$script_sum" >"$deps/stamps/$1"; }
# cmake_library <name> <source-dir> <cmake options...>: a static build installed into the prefix.
cmake_library() {
  local name="$1" source="$2"
  shift 2
  rm -rf "$deps/build/$name"
  cmake -S "$source" -B "$deps/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DZORALT_WINDOWS_DEPS="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "${launcher[@]}" "$@" >"$deps/build-$name.log" 2>&1 &&
    cmake --build "$deps/build/$name" -j"$jobs" >>"$deps/build-$name.log" 2>&1 &&
    cmake --install "$deps/build/$name" >>"$deps/build-$name.log" 2>&1 ||
    { tail -n 30 "$deps/build-$name.log" >&2; echo "deps: $name failed (log: $deps/build-$name.log)" >&2; exit 1; }
}
mingw=x86_64-w64-mingw32
zlib=(-DZLIB_INCLUDE_DIR=/usr/$mingw/include -DZLIB_LIBRARY=/usr/$mingw/lib/libz.a)

source="$(source_of utf8proc)"
if ! built utf8proc "${source##*/}"; then
  echo "deps: utf8proc" >&2
  $mingw-gcc-posix -O2 -DUTF8PROC_STATIC -c "$source/utf8proc.c" -o "$deps/utf8proc.o"
  rm -f "$prefix/lib/libutf8proc.a"
  $mingw-ar rcs "$prefix/lib/libutf8proc.a" "$deps/utf8proc.o"
  cp "$source/utf8proc.h" "$prefix/include/"
  stamp utf8proc "${source##*/}"
fi

source="$(source_of libpng1.6)"
if ! built libpng "${source##*/}"; then
  echo "deps: libpng" >&2
  cmake_library libpng "$source" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF "${zlib[@]}"
  stamp libpng "${source##*/}"
fi

source="$(source_of libjpeg-turbo)"
if ! built libjpeg "${source##*/}"; then
  echo "deps: libjpeg-turbo" >&2
  cmake_library libjpeg "$source" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON
  stamp libjpeg "${source##*/}"
fi

source="$(source_of libwebp)"
if ! built libwebp "${source##*/}"; then
  echo "deps: libwebp" >&2
  cmake_library libwebp "$source" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
    -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF \
    -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF -DWEBP_BUILD_LIBWEBPMUX=OFF
  stamp libwebp "${source##*/}"
fi

gtest_version="$(dpkg-query -W -f='${Version}' libgtest-dev)"
if ! built googletest "$gtest_version"; then
  echo "deps: googletest" >&2
  cmake_library googletest /usr/src/googletest -Dgtest_disable_pthreads=OFF
  stamp googletest "$gtest_version"
fi
# The JSON library is headers only: Debian's own, the same version as the Linux build's.
json_version="$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)"
if ! built nlohmann-json "$json_version"; then
  rm -rf "$prefix/include/nlohmann"
  cp -r /usr/include/nlohmann "$prefix/include/"
  stamp nlohmann-json "$json_version"
fi
echo "deps: ready in $prefix" >&2
