#!/usr/bin/env bash
# Builds Qt (Core, Gui, Widgets, Test; the platform plugins windows, direct2d, offscreen and
# minimal; the windowsvista style) for 64-bit Windows with MinGW-w64 from Debian's own qt6-base
# source package, of the same version as this system's host Qt, whose moc, rcc and uic the build
# uses; and installs it into PREFIX. About 45 minutes on two cores. Debian 12, as root.
# Qt's own sources as Debian ships them (the .orig tarball) with Debian's security patches
# (debian/patches/cve-*) applied, Debian's Linux packaging changes left out. PROVENANCE.txt at the
# top of the installed Qt names the source version, the patches and the configure options, and
# attributions/ holds the sources' qt_attribution.json files with the licence texts they name,
# from which build-windows.sh makes the third-party notices. build-windows.sh takes a Qt from
# ../shared/toolchains only when its provenance names what this script would apply.
# Usage: scripts/package/build-qt-mingw.sh PREFIX [WORKDIR]     (WORKDIR: PREFIX.work by default)
#        PU3_QT_CONFIGURE_ONLY=1 stops after the configuration (a quick check of the recipe).
. "$(dirname "$0")/../lib.sh"
scripts=$root/scripts/package
prefix=$1
work=${2:-$prefix.work}

install_missing cmake ninja-build g++-mingw-w64-x86-64-posix qt6-base-dev \
  qt6-base-dev-tools xz-utils patch python3
. "$scripts/qt-provenance.sh"
mkdir -p "$work"
work=$(cd "$work" && pwd)
source_version=$(qt_source_version)

if [ ! -f "$work/qtbase/.patched" ]; then
  rm -rf "$work/download" "$work/qtbase" "$work/debian"
  "$scripts/debian-source.sh" "qt6-base=$source_version" "$work/download"
  mkdir "$work/qtbase"
  tar xJf "$work"/download/qt6-base_*.orig.tar.xz -C "$work/qtbase" --strip-components=1
  tar xJf "$work"/download/qt6-base_*.debian.tar.xz -C "$work"
  for patch in $(qt_security_patches "$work/debian"); do
    echo "Qt: Debian's security patch $patch"
    patch -d "$work/qtbase" -p1 -s --no-backup-if-mismatch <"$work/debian/patches/$patch"
  done
  touch "$work/qtbase/.patched"
fi
version=$(sed -n 's/^set(QT_REPO_MODULE_VERSION "\(.*\)")/\1/p' "$work/qtbase/.cmake.conf")
host=$(dpkg-query -W -f '${Version}' qt6-base-dev | sed 's/[+~-].*//')
if [ "$version" != "$host" ]; then
  echo "Debian's qt6-base source is $version, the host Qt $host: they must be the same" >&2
  exit 1
fi

echo "Qt $version for MinGW-w64: configuring in $work/build (log: configure.log)"
# (PROVENANCE.txt quotes this command, from "cmake -S" to its last option.)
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

# The attributions of the sources: each qt_attribution.json with the licence files it names, and
# Qt's own licence texts (LICENSES/).
python3 - "$work/qtbase" "$prefix/attributions" <<'PY'
import json, os, shutil, sys
source, target = sys.argv[1:3]
def copy(relative):
    os.makedirs(os.path.dirname(os.path.join(target, relative)), exist_ok=True)
    shutil.copy2(os.path.join(source, relative), os.path.join(target, relative))
for folder, _, files in os.walk(source):
    for name in files:
        relative = os.path.relpath(os.path.join(folder, name), source)
        if relative.startswith('LICENSES' + os.sep):
            copy(relative)
        if name != 'qt_attribution.json':
            continue
        copy(relative)
        with open(os.path.join(folder, name), encoding='utf-8') as f:
            entries = json.loads(f.read(), strict=False)
        for entry in entries if isinstance(entries, list) else [entries]:
            licences = entry.get('LicenseFiles') or [entry.get('LicenseFile')]
            for licence in filter(None, licences):
                path = os.path.normpath(os.path.join(os.path.dirname(relative), licence))
                if os.path.isfile(os.path.join(source, path)):
                    copy(path)
PY
{
  echo "Qt for Windows (MinGW-w64, x86_64), built on Debian 12 by build-qt-mingw.sh"
  qt_provenance_lines "$source_version" $(qt_security_patches "$work/debian")
  echo "configure options:"
  sed -n '/^cmake -S "$work\/qtbase"/,/^  -DFEATURE_system_freetype/p' "$0"
  echo "attributions/: Qt's qt_attribution.json files and the licence texts beside them, from the"
  echo "same source tree, for generating third-party notices"
} >"$prefix/PROVENANCE.txt"
rm -rf "$work"
echo "Qt $version for MinGW-w64: $prefix"
