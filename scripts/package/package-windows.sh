#!/usr/bin/env bash
# Packs a Windows build of scripts/package/build-windows.sh as an accountant gets it:
#   OUT_DIR/pu3merge-VERSION/                    the programs with everything they need
#   OUT_DIR/pu3merge-VERSION-windows-x64.zip     that folder, zipped
#   OUT_DIR/pu3merge-VERSION-setup.exe           the installer (NSIS, per user, no admin rights)
# The Qt, SQLite and libxlsxwriter of the build are those its CMake cache names.
#
# Signing. With a code-signing certificate given, every program and library shipped, the
# installer and the uninstaller inside it are signed (Authenticode, SHA-256) by
# scripts/package/sign.sh, which says what it reads from the environment:
#   PU3_SIGN_PKCS12=cert.pfx PU3_SIGN_PASSWORD=… [PU3_SIGN_TIMESTAMP=URL] package-windows.sh …
# Without PU3_SIGN_PKCS12 the files are left unsigned, and one line says so.
#
# The same build packed twice gives the same bytes, unsigned: every file's time is the time of
# the last commit (SOURCE_DATE_EPOCH, when it is not given), its permissions are set whatever the
# umask, the zip's entries are sorted, in UTC and without the owners' ids, and NSIS takes the
# files' times from the files.
# Usage: scripts/package/package-windows.sh BUILD_DIR [OUT_DIR]   (OUT_DIR: BUILD_DIR)
. "$(dirname "$0")/../lib.sh"
cd "$root"
build=$(cd "$1" && pwd)
out=${2:-$build}
mkdir -p "$out"
out=$(cd "$out" && pwd)

install_missing nsis zip python3 binutils-mingw-w64-x86-64 osslsigncode
cached() { sed -n "s|^$1=||p" "$build/CMakeCache.txt"; }
qt=$(cached 'Qt6_DIR:PATH' | sed 's|/lib/cmake/Qt6$||')
sqlite=$(dirname "$(dirname "$(cached 'SQLite3_LIBRARY:FILEPATH')")")
xlsxwriter=$(dirname "$(dirname "$(cached 'XLSXWRITER_LIBRARY:FILEPATH')")")
[ -d "$qt" ] && [ -f "$sqlite/bin/sqlite3.dll" ] && [ -d "$xlsxwriter" ] ||
  { echo "package-windows.sh: $build is no build of scripts/package/build-windows.sh" >&2; exit 1; }
ru=/usr/share/qt6/translations/qtbase_ru.qm
export_source_date

signing=
if [ -n "${PU3_SIGN_PKCS12:-}" ]; then
  signing=$root/scripts/package/sign.sh
  echo "Windows: signing with $PU3_SIGN_PKCS12${PU3_SIGN_TIMESTAMP:+, time-stamped by $PU3_SIGN_TIMESTAMP}"
else
  echo "Windows: unsigned (no code-signing certificate given: scripts/package/sign.sh says how)"
fi

# What the programs need beside them, as on the accountant's computer: the Qt libraries and
# plugins, Qt's Russian texts (QLibraryInfo takes the folder of Qt6Core.dll for Qt's prefix
# when there is no Qt around it), SQLite and MinGW's runtime.
version=$(project_version)
name=pu3merge-$version
stage=$out/$name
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
find "$stage" \( -name '*.exe' -o -name '*.dll' \) -print0 | sort -z |
  xargs -0 x86_64-w64-mingw32-strip --strip-unneeded
# The licence, and the notices of every library shipped, made from the sources of the build.
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
/usr/bin/python3 scripts/package/make-notices.py "$qt" "$stage" "$version" \
  "$out/THIRD-PARTY-NOTICES.txt" "$xlsxwriter"
cp "$out/THIRD-PARTY-NOTICES.txt" "$stage/"
if [ -n "$signing" ]; then
  find "$stage" \( -name '*.exe' -o -name '*.dll' \) -print0 | sort -z | xargs -0 "$signing"
fi
# One time and one set of permissions for every file and folder, whatever the umask, which the
# zip and the installer keep.
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
find "$stage" -type f \( -name '*.exe' -o -name '*.dll' \) -exec chmod 0755 {} +
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

rm -f "$out/$name-windows-x64.zip"
(cd "$out" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -qX9 -@ "$name-windows-x64.zip")

# The installer takes exactly the gathered files, and its uninstaller removes exactly those.
files=$out/installer-files.nsh
folders=$(cd "$stage" && find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort)
{
  echo '!macro InstallFiles'
  for folder in "" $folders; do
    echo "  SetOutPath \"\$INSTDIR${folder:+\\$folder}\""
    find "$stage/$folder" -maxdepth 1 -type f -printf "  File \"$stage/${folder:+$folder/}%f\"\n" |
      LC_ALL=C sort
  done
  echo '!macroend'
  echo '!macro RemoveFiles'
  (cd "$stage" && find . -type f -printf '  Delete "$INSTDIR\\%P"\n' | LC_ALL=C sort | tr / '\\')
  for folder in $(LC_ALL=C sort -r <<<"$folders"); do
    echo "  RMDir \"\$INSTDIR\\$folder\""
  done
  echo '!macroend'
} >"$files"
# Its licence page shows LICENSE with each paragraph on one line, which the page wraps to its width.
awk 'BEGIN {RS = ""; ORS = "\r\n\r\n"} {gsub(/\n/, " "); print}' LICENSE >"$out/installer-license.txt"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DFILES="$files" \
  -DLICENSE="$out/installer-license.txt" ${signing:+-DSIGN="$signing"} \
  -DICON="$root/gui/icons/pu3merge.ico" -DOUTFILE="$out/$name-setup.exe" windows/installer.nsi

echo "Windows: $out/$name-windows-x64.zip ($(du -k "$out/$name-windows-x64.zip" | cut -f1) KB)"
echo "Windows: $out/$name-setup.exe ($(du -k "$out/$name-setup.exe" | cut -f1) KB)"
