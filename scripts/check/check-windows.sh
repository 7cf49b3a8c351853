#!/usr/bin/env bash
# Compiles every source of the product (not the tests or benchmarks) syntax-only for Windows
# with MinGW-w64, against this system's Qt, SQLite and libxlsxwriter headers, so that the code under
# #ifdef _WIN32 cannot rot unseen. Nothing is linked and no Windows Qt is needed: the headers
# of the Linux Qt read the same on Windows, except what their configuration decides.
# Usage: scripts/check/check-windows.sh [SOURCE...]   (every source of the product by default)
. "$(dirname "$0")/../lib.sh"
cd "$root"

install_missing g++-mingw-w64-x86-64 qt6-base-dev libsqlite3-dev libxlsxwriter-dev

compiler=x86_64-w64-mingw32-g++-posix
qt=$(dirname "$(find /usr/include -maxdepth 3 -type d -name QtCore -path '*qt6*' | head -n 1)")
# sqlite3.h and libxlsxwriter's headers alone, from a folder of their own: /usr/include as a
# whole would put the Linux C library in front of MinGW's.
headers=$(mktemp -d)
trap 'rm -rf "$headers"' EXIT
ln -s /usr/include/sqlite3.h "$headers/sqlite3.h"
ln -s /usr/include/xlsxwriter.h "$headers/xlsxwriter.h"
ln -s /usr/include/xlsxwriter "$headers/xlsxwriter"

# The definitions that the build gives some sources.
version=$(project_version)

# The Qt headers as system headers: their own warnings about dllimport are not ours. A warning of
# ours fails the check, as it fails the test command's builds.
flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Werror -DUNICODE -D_UNICODE
       -DPU3MERGE_VERSION="\"$version\""
       -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB
       -I. -I"$headers" -isystem "$qt" -isystem "$qt/QtCore" -isystem "$qt/QtGui"
       -isystem "$qt/QtWidgets")

sources=${*:-$(find core db pack merge check report session gui cli demo -name '*.cpp' | sort)}
if ! printf '%s\n' $sources | xargs -P 2 -n 1 "$compiler" "${flags[@]}"; then
  echo "Windows: a source does not compile (see above)"
  exit 1
fi
echo "Windows: $(printf '%s\n' $sources | wc -l) sources compile (syntax only, $compiler)"
