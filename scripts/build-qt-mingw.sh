#!/usr/bin/env bash
# Builds Qt (Core, Gui, Widgets, Test; the platform plugins windows, direct2d, offscreen and
# minimal; the windowsvista style) for 64-bit Windows with MinGW-w64 from Debian's own qt6-base
# source package, of the same version as this system's host Qt, whose moc, rcc and uic the build
# uses; and installs it into PREFIX. About 45 minutes on two cores. Debian 12, as root.
# The same recipe made the Qt that build-windows.sh takes from ../shared/toolchains when it is
# there: Qt's own sources as Debian ships them (the .orig tarball), Debian's Linux packaging
# changes left out.
# Usage: scripts/build-qt-mingw.sh PREFIX [WORKDIR]     (WORKDIR: PREFIX.work by default)
#        PU3_QT_CONFIGURE_ONLY=1 stops after the configuration (a quick check of the recipe).
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$scripts")
prefix=$1
work=${2:-$prefix.work}

"$scripts/install-missing.sh" cmake ninja-build g++-mingw-w64-x86-64-posix qt6-base-dev \
  qt6-base-dev-tools xz-utils
mkdir -p "$work"
work=$(cd "$work" && pwd)

if [ ! -f "$work/qtbase/.cmake.conf" ]; then
  "$scripts/debian-source.sh" qt6-base "$work/download"
  rm -rf "$work/qtbase"
  mkdir "$work/qtbase"
  tar xJf "$work"/download/qt6-base_*.orig.tar.xz -C "$work/qtbase" --strip-components=1
fi
version=$(sed -n 's/^set(QT_REPO_MODULE_VERSION "\(.*\)")/\1/p' "$work/qtbase/.cmake.conf")
host=$(dpkg-query -W -f '${Version}' qt6-base-dev | sed 's/[+~-].*//')
if [ "$version" != "$host" ]; then
  echo "Debian's qt6-base source is $version, the host Qt $host: they must be the same" >&2
  exit 1
fi

echo "Qt $version for MinGW-w64: configuring in $work/build (log: configure.log)"
cmake -S "$work/qtbase" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/windows/mingw-w64.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DINPUT_opengl=no \
  -DFEATURE_dynamicgl=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF \
  -DFEATURE_xml=OFF -DFEATURE_vulkan=OFF \
  `# Debian's source leaves out the tablet header (wintab.h) that tablet events need` \
  -DFEATURE_tabletevent=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_jpeg=OFF >"$work/configure.log"
if [ "${PU3_QT_CONFIGURE_ONLY:-}" = 1 ]; then
  echo "Qt $version for MinGW-w64: configured (PU3_QT_CONFIGURE_ONLY=1, not built)"
  exit 0
fi
echo "Qt $version for MinGW-w64: building (about 45 minutes on two cores; log: build.log)"
cmake --build "$work/build" -j"$(nproc)" >"$work/build.log"
cmake --install "$work/build" >"$work/install.log"
rm -rf "$work"
echo "Qt $version for MinGW-w64: $prefix"
