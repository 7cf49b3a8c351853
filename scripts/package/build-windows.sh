#!/usr/bin/env bash
# Builds the program for 64-bit Windows on Debian 12 (as root), and what an accountant installs
# (scripts/package/package-windows.sh, which signs them when a certificate is given):
#   BUILD_DIR/pu3merge-VERSION-windows-x64.zip   both programs with everything they need
#   BUILD_DIR/pu3merge-VERSION-setup.exe         the installer (NSIS, per user, no admin rights)
# The compiler is Debian's MinGW-w64; Qt for MinGW and SQLite come from a cache outside the tree
# (PU3_CACHE, /var/cache/pu3merge by default), made on the first run: Qt is unpacked from
# ../shared/toolchains/qt-VERSION-mingw64.tar.xz beside the tree when that is there, or else built
# from Debian's qt6-base source with Debian's security patches (scripts/package/build-qt-mingw.sh,
# about 45 minutes). A Qt is taken, from the cache or the tree beside, only when its
# PROVENANCE.txt names the source version and the patches that build-qt-mingw.sh would apply now
# (scripts/package/qt-provenance.sh); another one is built anew. SQLite is built from Debian's
# sqlite3 source, the version of the Linux build, with Debian's changes and options.
# PU3_WINDOWS_TESTS=0 leaves the test programs out of the build; PU3_QT_SEED names another packed
# Qt than the one beside the tree; PU3_WERROR=ON fails the build on a compiler warning.
# Usage: scripts/package/build-windows.sh [BUILD_DIR]    (build-windows by default)
#        scripts/package/build-windows.sh --qt-at-hand   succeeds when Qt for MinGW is in the cache
#                                                        or can be unpacked, builds nothing
. "$(dirname "$0")/../lib.sh"
cd "$root"
cache=${PU3_CACHE:-/var/cache/pu3merge}

. scripts/package/qt-provenance.sh
# Qt for MinGW, of the host Qt's version: its wrapper takes moc, rcc and uic from the host. A Qt
# in the cache, or the one beside the tree, is at hand when its provenance is what
# build-qt-mingw.sh would make now.
qt_at_hand() {
  qt_version=$(dpkg-query -W -f '${Version}' qt6-base-dev 2>/dev/null | sed 's/[+~-].*//')
  [ -n "$qt_version" ] || return 1
  qt=$cache/qt-$qt_version-mingw64
  seed=${PU3_QT_SEED:-$root/../shared/toolchains/qt-$qt_version-mingw64.tar.xz}
  mkdir -p "$cache"
  expected=$(qt_expected_provenance "$cache" scripts/package) || {
    echo "Qt for MinGW-w64: could not read Debian's qt6-base changes to check a Qt's provenance" >&2
    return 1
  }
  cached_fits || seed_fits
}
cached_fits() {
  [ -x "$qt/bin/qt-cmake" ] && [ "$(qt_provenance_of "$qt/PROVENANCE.txt")" = "$expected" ]
}
seed_fits() {
  [ -f "$seed" ] &&
    [ "$(tar xJf "$seed" -O "qt-$qt_version-mingw64/PROVENANCE.txt" 2>/dev/null |
           qt_provenance_of -)" = "$expected" ]
}
if [ "${1:-}" = --qt-at-hand ]; then
  qt_at_hand
  exit
fi

build=${1:-build-windows}
mkdir -p "$build" "$cache"
export_source_date
build=$(cd "$build" && pwd)

install_missing cmake ninja-build make gcc g++-mingw-w64-x86-64-posix \
  binutils-mingw-w64-x86-64 qt6-base-dev qt6-base-dev-tools qt6-translations-l10n \
  libsqlite3-dev tcl dpkg-dev xz-utils nsis zip python3 libz-mingw-w64-dev libxlsxwriter-dev \
  osslsigncode git

# One build at a time fills the cache, which every work tree of the machine shares.
exec 9>"$cache/.lock"
flock 9

qt_at_hand || true
[ -n "${expected:-}" ] || exit 1
if ! cached_fits; then
  if [ -d "$qt" ]; then
    echo "Qt $qt_version for MinGW-w64: the one in $cache is not made from what build-qt-mingw.sh would apply now:" >&2
    qt_provenance_of "$qt/PROVENANCE.txt" | sed 's/^/  it has:    /' >&2
    sed 's/^/  expected: /' <<<"$expected" >&2
  fi
  rm -rf "$qt" "$qt.unpacking"
  if seed_fits; then
    echo "Qt $qt_version for MinGW-w64: unpacking $seed into $cache"
    mkdir "$qt.unpacking"
    tar xJf "$seed" -C "$qt.unpacking"
    mv "$qt.unpacking/qt-$qt_version-mingw64" "$qt"
    rm -rf "$qt.unpacking"
  else
    echo "Qt $qt_version for MinGW-w64: no $seed of that provenance, building it from Debian's source"
    scripts/package/build-qt-mingw.sh "$qt"
  fi
fi
# The licence texts that the Qt's attributions name, for the notices: a Qt whose attributions/
# lacks some of them gets them from the same source, Debian's qt6-base source package.
missing=$(/usr/bin/python3 scripts/package/make-notices.py --missing "$qt")
if [ -n "$missing" ]; then
  echo "Qt $qt_version for MinGW-w64: licence texts missing from its attributions, taken from Debian's source"
  work=$cache/qt6-base-source.work
  rm -rf "$work"
  scripts/package/debian-source.sh "qt6-base=$(qt_source_version)" "$work"
  orig=$(ls "$work"/qt6-base_*.orig.tar.xz)
  top=$(tar tJf "$orig" | sed -n "1s|/.*||p")
  # shellcheck disable=SC2046
  tar xJf "$orig" -C "$qt/attributions" --strip-components=1 $(sed "s|^|$top/|" <<<"$missing")
  rm -rf "$work"
  [ -z "$(/usr/bin/python3 scripts/package/make-notices.py --missing "$qt")" ]
fi
# Qt's own Russian texts (the buttons of the message boxes), where QLibraryInfo looks for them:
# under the Qt of the build for the tests, beside the programs once they are gathered.
ru=/usr/share/qt6/translations/qtbase_ru.qm
mkdir -p "$qt/translations"
cp -u "$ru" "$qt/translations/"

# SQLite, the Linux build's version, as a DLL. Its amalgamation (one sqlite3.c) is made from the
# source tree by the source's own build on the host, which needs tclsh. The compiler's options:
# those of Debian's libsqlite3 (debian/rules), so that the engine behaves as on Linux, and the
# hardening of the programs (see CMakeLists.txt): stack protection and the checked functions of
# _FORTIFY_SOURCE with GCC's libssp linked in from its archive (-l:libssp.a after the source), and
# a PE header marked for address space layout randomisation and no-execute data.
sqlite_options=(-O2 -fno-strict-aliasing -shared
  -fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wl,--dynamicbase,--high-entropy-va,--nxcompat
  -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3
  -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_RTREE=1 -DSQLITE_SOUNDEX=1
  -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_OMIT_LOOKASIDE=1 -DSQLITE_ENABLE_DBSTAT_VTAB
  -DSQLITE_ALLOW_ROWID_IN_VIEW -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1
  -DSQLITE_ENABLE_LOAD_EXTENSION -DSQLITE_ENABLE_JSON1 -DSQLITE_LIKE_DOESNT_MATCH_BLOBS
  -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS3_TOKENIZER=1 -DSQLITE_USE_URI=1
  -DSQLITE_MAX_SCHEMA_RETRY=25 -DSQLITE_ENABLE_PREUPDATE_HOOK -DSQLITE_ENABLE_SESSION
  -DSQLITE_ENABLE_STMTVTAB -DSQLITE_MAX_VARIABLE_NUMBER=250000
  '-DSQLITE_API=__declspec(dllexport)')
sqlite_libraries=(-l:libssp.a)
sqlite_version=$(dpkg-query -W -f '${Version}' libsqlite3-dev)
# The cache names the options too: other options, another DLL. (The DLL keeps its symbols there,
# which test-windows.sh reads; the copy shipped is stripped with the others.)
sqlite_key=$(printf '%s\n' "${sqlite_options[@]}" "${sqlite_libraries[@]}" | sha256sum | cut -c1-8)
sqlite=$cache/sqlite-$sqlite_version-mingw64-$sqlite_key
if [ ! -f "$sqlite/bin/sqlite3.dll" ]; then
  echo "SQLite $sqlite_version for MinGW-w64: building from Debian's source"
  work=$cache/sqlite-$sqlite_version.work
  rm -rf "$work" "$sqlite"
  scripts/package/debian-source.sh sqlite3 "$work"
  (cd "$work" && dpkg-source -x -q sqlite3_*.dsc source >/dev/null 2>&1)
  mkdir "$work/host"
  (cd "$work/host" && ../source/configure --disable-tcl >configure.log 2>&1 &&
     make sqlite3.c >make.log 2>&1)
  mkdir -p "$sqlite.part/bin" "$sqlite.part/include" "$sqlite.part/lib"
  x86_64-w64-mingw32-gcc-posix "${sqlite_options[@]}" \
    "$work/host/sqlite3.c" "${sqlite_libraries[@]}" -o "$sqlite.part/bin/sqlite3.dll" \
    -Wl,--out-implib,"$sqlite.part/lib/libsqlite3.dll.a"
  cp "$work/host/sqlite3.h" "$sqlite.part/include/"
  mv "$sqlite.part" "$sqlite"
  rm -rf "$work"
fi
# libxlsxwriter, the Linux build's version, from Debian's source, as a static library linked into
# the programs (no DLL to ship), with zlib from Debian's MinGW-w64 build of it, the library's own
# MD5 and minizip, and its locale-independent number writer (Windows' printf would write a decimal
# comma where the user's locale has one). The hardening of the programs, as for SQLite.
# The source package's version: the binary one may carry a rebuild's suffix (+b1).
xlsxwriter_version=$(dpkg-query -W -f '${source:Version}' libxlsxwriter-dev)
xlsxwriter_options=(-DBUILD_SHARED_LIBS=OFF -DUSE_SYSTEM_MINIZIP=OFF -DUSE_OPENSSL_MD5=OFF
  -DUSE_DTOA_LIBRARY=ON -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF
  "-DCMAKE_C_FLAGS=-O2 -fstack-protector-strong -D_FORTIFY_SOURCE=2")
xlsxwriter_key=$(printf '%s\n' "${xlsxwriter_options[@]}" | sha256sum | cut -c1-8)
xlsxwriter=$cache/xlsxwriter-$xlsxwriter_version-mingw64-$xlsxwriter_key
if [ ! -f "$xlsxwriter/lib/libxlsxwriter.a" ]; then
  echo "libxlsxwriter $xlsxwriter_version for MinGW-w64: building from Debian's source"
  work=$cache/xlsxwriter-$xlsxwriter_version.work
  rm -rf "$work" "$xlsxwriter"
  scripts/package/debian-source.sh "libxlsxwriter=$xlsxwriter_version" "$work"
  (cd "$work" && dpkg-source -x -q libxlsxwriter_*.dsc source >/dev/null 2>&1)
  cmake -S "$work/source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/windows/mingw-w64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$xlsxwriter.part" "${xlsxwriter_options[@]}" >"$work/configure.log"
  cmake --build "$work/build" >"$work/build.log"
  cmake --install "$work/build" >"$work/install.log"
  cp "$work/source/License.txt" "$work/source/debian/copyright" "$xlsxwriter.part/"
  mv "$xlsxwriter.part" "$xlsxwriter"
  rm -rf "$work"
fi
flock -u 9

# The programs and, unless left out, the tests, in Release.
tests=ON
[ "${PU3_WINDOWS_TESTS:-1}" = 0 ] && tests=OFF
"$qt/bin/qt-cmake" -S . -B "$build" -G Ninja \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/windows/mingw-w64.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release -DPU3_BUILD_TESTS=$tests -DPU3_WERROR="${PU3_WERROR:-OFF}" \
  -DSQLite3_INCLUDE_DIR="$sqlite/include" -DSQLite3_LIBRARY="$sqlite/lib/libsqlite3.dll.a" \
  -DXLSXWRITER_INCLUDE_DIR="$xlsxwriter/include" \
  -DXLSXWRITER_LIBRARY="$xlsxwriter/lib/libxlsxwriter.a" \
  -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include \
  -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
  >"$build/configure.log"
cmake --build "$build"

# The folder, the zip and the installer, signed when a certificate is given.
scripts/package/package-windows.sh "$build"
