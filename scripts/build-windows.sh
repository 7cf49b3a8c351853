#!/usr/bin/env bash
# Builds the program for 64-bit Windows on Debian 12 (as root), and what an accountant installs:
#   BUILD_DIR/pu3merge-VERSION-windows-x64.zip   both programs with everything they need
#   BUILD_DIR/pu3merge-VERSION-setup.exe         the installer (NSIS, per user, no admin rights)
# The compiler is Debian's MinGW-w64; Qt for MinGW and SQLite come from a cache outside the tree
# (PU3_CACHE, /var/cache/pu3merge by default), made on the first run: Qt is unpacked from
# ../shared/toolchains/qt-VERSION-mingw64.tar.xz beside the tree when that is there, or else built
# from Debian's qt6-base source (scripts/build-qt-mingw.sh, about 45 minutes); SQLite is built
# from Debian's sqlite3 source, the version of the Linux build, with Debian's changes and options.
# PU3_WINDOWS_TESTS=0 leaves the test programs out of the build.
# Usage: scripts/build-windows.sh [BUILD_DIR]      (build-windows by default)
#        scripts/build-windows.sh --qt-at-hand     succeeds when Qt for MinGW is in the cache or
#                                                  can be unpacked, builds nothing
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cache=${PU3_CACHE:-/var/cache/pu3merge}

# Qt for MinGW, of the host Qt's version: its wrapper takes moc, rcc and uic from the host.
qt_at_hand() {
  qt_version=$(dpkg-query -W -f '${Version}' qt6-base-dev 2>/dev/null | sed 's/[+~-].*//')
  [ -n "$qt_version" ] || return 1
  qt=$cache/qt-$qt_version-mingw64
  seed=$root/../shared/toolchains/qt-$qt_version-mingw64.tar.xz
  [ -x "$qt/bin/qt-cmake" ] || [ -f "$seed" ]
}
if [ "${1:-}" = --qt-at-hand ]; then
  qt_at_hand
  exit
fi

build=${1:-build-windows}
mkdir -p "$build" "$cache"
build=$(cd "$build" && pwd)

scripts/install-missing.sh cmake ninja-build make gcc g++-mingw-w64-x86-64-posix \
  binutils-mingw-w64-x86-64 qt6-base-dev qt6-base-dev-tools qt6-translations-l10n \
  libsqlite3-dev tcl dpkg-dev xz-utils nsis zip

# One build at a time fills the cache, which every work tree of the machine shares.
exec 9>"$cache/.lock"
flock 9

qt_at_hand || true
if [ ! -x "$qt/bin/qt-cmake" ]; then
  rm -rf "$qt" "$qt.unpacking"
  if [ -f "$seed" ]; then
    echo "Qt $qt_version for MinGW-w64: unpacking $seed into $cache"
    mkdir "$qt.unpacking"
    tar xJf "$seed" -C "$qt.unpacking"
    mv "$qt.unpacking/qt-$qt_version-mingw64" "$qt"
    rm -rf "$qt.unpacking"
  else
    echo "Qt $qt_version for MinGW-w64: no $seed, building it from Debian's source"
    scripts/build-qt-mingw.sh "$qt"
  fi
fi
# Qt's own Russian texts (the buttons of the message boxes), where QLibraryInfo looks for them:
# under the Qt of the build for the tests, beside the programs once they are gathered.
ru=/usr/share/qt6/translations/qtbase_ru.qm
mkdir -p "$qt/translations"
cp -u "$ru" "$qt/translations/"

# SQLite, the Linux build's version, as a DLL. Its amalgamation (one sqlite3.c) is made from the
# source tree by the source's own build on the host, which needs tclsh.
sqlite_version=$(dpkg-query -W -f '${Version}' libsqlite3-dev)
sqlite=$cache/sqlite-$sqlite_version-mingw64
if [ ! -f "$sqlite/bin/sqlite3.dll" ]; then
  echo "SQLite $sqlite_version for MinGW-w64: building from Debian's source"
  work=$cache/sqlite-$sqlite_version.work
  rm -rf "$work" "$sqlite"
  scripts/debian-source.sh sqlite3 "$work"
  (cd "$work" && dpkg-source -x -q sqlite3_*.dsc source >/dev/null 2>&1)
  mkdir "$work/host"
  (cd "$work/host" && ../source/configure --disable-tcl >configure.log 2>&1 &&
     make sqlite3.c >make.log 2>&1)
  mkdir -p "$sqlite.part/bin" "$sqlite.part/include" "$sqlite.part/lib"
  # The options of Debian's libsqlite3 (debian/rules), so that the engine behaves as on Linux.
  x86_64-w64-mingw32-gcc-posix -O2 -fno-strict-aliasing -shared \
    -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3 \
    -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_RTREE=1 -DSQLITE_SOUNDEX=1 \
    -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_OMIT_LOOKASIDE=1 -DSQLITE_ENABLE_DBSTAT_VTAB \
    -DSQLITE_ALLOW_ROWID_IN_VIEW -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 \
    -DSQLITE_ENABLE_LOAD_EXTENSION -DSQLITE_ENABLE_JSON1 -DSQLITE_LIKE_DOESNT_MATCH_BLOBS \
    -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS3_TOKENIZER=1 -DSQLITE_USE_URI=1 \
    -DSQLITE_MAX_SCHEMA_RETRY=25 -DSQLITE_ENABLE_PREUPDATE_HOOK -DSQLITE_ENABLE_SESSION \
    -DSQLITE_ENABLE_STMTVTAB -DSQLITE_MAX_VARIABLE_NUMBER=250000 \
    '-DSQLITE_API=__declspec(dllexport)' \
    "$work/host/sqlite3.c" -o "$sqlite.part/bin/sqlite3.dll" -s \
    -Wl,--out-implib,"$sqlite.part/lib/libsqlite3.dll.a"
  cp "$work/host/sqlite3.h" "$sqlite.part/include/"
  mv "$sqlite.part" "$sqlite"
  rm -rf "$work"
fi
flock -u 9

# The programs and, unless left out, the tests, in Release.
tests=ON
[ "${PU3_WINDOWS_TESTS:-1}" = 0 ] && tests=OFF
"$qt/bin/qt-cmake" -S . -B "$build" -G Ninja \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/windows/mingw-w64.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release -DPU3_BUILD_TESTS=$tests \
  -DSQLite3_INCLUDE_DIR="$sqlite/include" -DSQLite3_LIBRARY="$sqlite/lib/libsqlite3.dll.a" \
  >"$build/configure.log"
cmake --build "$build"

# What the programs need beside them, as on the accountant's computer: the Qt libraries and
# plugins, Qt's Russian texts (QLibraryInfo takes the folder of Qt6Core.dll for Qt's prefix
# when there is no Qt around it), SQLite and MinGW's runtime.
version=$(sed -n 's/^project(pu3merge VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=pu3merge-$version
stage=$build/$name
rm -rf "$stage"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations"
cp "$build/gui/pu3merge.exe" "$build/cli/pu3merge-cli.exe" gui/help.doc "$stage/"
cp "$qt"/bin/Qt6{Core,Gui,Widgets}.dll "$sqlite/bin/sqlite3.dll" "$stage/"
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  cp "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)" "$stage/"
done
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
cp "$ru" "$stage/translations/"
# Without their symbols: a third of the size.
find "$stage" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-strip --strip-unneeded

rm -f "$build/$name-windows-x64.zip"
(cd "$build" && zip -qr9 "$name-windows-x64.zip" "$name")

# The installer takes exactly the gathered files, and its uninstaller removes exactly those.
files=$build/installer-files.nsh
folders=$(cd "$stage" && find . -mindepth 1 -type d -printf '%P\n' | sort)
{
  echo '!macro InstallFiles'
  for folder in "" $folders; do
    echo "  SetOutPath \"\$INSTDIR${folder:+\\$folder}\""
    find "$stage/$folder" -maxdepth 1 -type f -printf "  File \"$stage/${folder:+$folder/}%f\"\n" | sort
  done
  echo '!macroend'
  echo '!macro RemoveFiles'
  (cd "$stage" && find . -type f -printf '  Delete "$INSTDIR\\%P"\n' | sort | tr / '\\')
  for folder in $(sort -r <<<"$folders"); do
    echo "  RMDir \"\$INSTDIR\\$folder\""
  done
  echo '!macroend'
} >"$files"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DFILES="$files" \
  -DICON="$root/gui/icons/pu3merge.ico" -DOUTFILE="$build/$name-setup.exe" windows/installer.nsi

echo "Windows: $build/$name-windows-x64.zip ($(du -k "$build/$name-windows-x64.zip" | cut -f1) KB)"
echo "Windows: $build/$name-setup.exe ($(du -k "$build/$name-setup.exe" | cut -f1) KB)"
