#!/usr/bin/env bash
# Tries the Windows build of scripts/package/build-windows.sh on the Windows API under Wine, in a
# Russian locale (ANSI code page 1251, console 866), with a fresh Wine prefix:
#  - every test program built for Windows (what is left out there, and why, tests/CMakeLists.txt
#    and the tests themselves say);
#  - the command on the demo against the Linux build: the same log and the same rows, the same
#    findings of --check; the pack decoded in the ANSI code page, the backup made and never
#    replaced, dpu.cfg in windows-1251 read;
#  - the command on a console (a terminal): Russian text, typed answers and Ctrl+Z, the progress
#    line;
#  - the hardening of what is built here (stack protection, _FORTIFY_SOURCE) and the PE header
#    of every program and library shipped (ASLR with 64-bit addresses, DEP);
#  - the installer run silently, the installed command, the installed window under Xvfb (a
#    picture into docs/screenshot-windows.png, the exit by "Выход" with the log appended under
#    %APPDATA%\Quorvine), the uninstaller, and the install folder gone afterwards;
#  - the installer over an installed 1.0, made from windows/installer.nsi of that version: the
#    program replaced, the user's files kept, one entry in "Apps and features", and its
#    uninstaller removing what either version installed;
#  - the build packed again and signed with a test certificate made here: every signature
#    verified, the signed installer installed and uninstalled.
# What Wine runs (the test programs, the command they start, the demo maker, the installer) is
# copied into the script's work folder first: the user the programs run as may have no access to
# the tree (a clone in root's home, or in a folder made by mktemp -d).
# Usage: scripts/check/test-windows.sh [BUILD_DIR]   (build-windows by default; the Linux build in
# build/)
. "$(dirname "$0")/../lib.sh"
cd "$root"
set_windows_build "${1:-}"
linux=$root/build

install_missing wine64 locales sqlite3 expect xvfb xauth x11-utils openbox xdotool unzip \
  imagemagick python3 binutils-mingw-w64-x86-64 nsis git osslsigncode openssl zip
# The Linux build that the command's rows are compared with.
build_targets "$linux" pu3merge-cli pu3merge-demo

qt=$(sed -n 's/^Qt6_DIR:PATH=\(.*\)\/lib\/cmake\/Qt6$/\1/p' "$build/CMakeCache.txt")
qt_version=$(basename "$qt" | sed 's/^qt-\(.*\)-mingw64$/\1/')
sqlite_lib=$(sed -n 's/^SQLite3_LIBRARY:FILEPATH=//p' "$build/CMakeCache.txt")

set_up_wine_session /tmp/pu3merge-wine.XXXXXX
# Wine as root lets the owner write a file marked read-only, and an accountant is no
# administrator: as root, the Windows programs run as the user nobody, in a prefix of its own.
if [ "$(id -u)" = 0 ]; then
  runas="setpriv --reuid=65534 --regid=65534 --clear-groups"
  chown 65534:65534 "$work"
else
  runas=
fi
# What the script puts where the programs write.
give() { [ -z "$runas" ] || chown -R 65534:65534 "$@"; }
c=$WINEPREFIX/drive_c
# Z: is the Linux root.
winpath() { echo "Z:${1//\//\\}"; }
# A failure says what failed, with a picture of the display beside the build (lib.sh's functions
# fail through it too).
fail() {
  echo "Windows: $*" >&2
  import -window root "$build/test-windows-failure.png" 2>/dev/null &&
    echo "Windows: the display then: $build/test-windows-failure.png" >&2
  exit 1
}
# The working folder of a shortcut (.lnk): WORKING_DIR of its string data, which follows the
# optional target ID list and link info, and the name and relative path when they are there.
# (Wine counts the closing null in.)
working_folder() {
  /usr/bin/python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
flags = struct.unpack_from('<I', data, 0x14)[0]
at = 0x4C
if flags & 0x1:
    at += 2 + struct.unpack_from('<H', data, at)[0]
if flags & 0x2:
    at += struct.unpack_from('<I', data, at)[0]
unit = 2 if flags & 0x80 else 1
for bit in (0x4, 0x8, 0x10):
    if flags & bit:
        size = struct.unpack_from('<H', data, at)[0] * unit
        text = data[at + 2:at + 2 + size]
        at += 2 + size
        if bit == 0x10:
            print(text.decode('utf-16-le' if unit == 2 else 'cp1251').rstrip('\0'))
PY
}
started=$SECONDS

# --- The hardening of what is built here ----------------------------------------------------------
# The programs, the test programs and sqlite3.dll are built with stack protection
# (CMakeLists.txt, build-windows.sh): GCC's libssp is linked into each (its guard and its failure
# handler are the file's own symbols, not imports from a libssp-0.dll that nobody ships). sqlite3.dll,
# whose C copies memory into buffers of sizes the compiler knows, calls the checked memcpy of
# _FORTIFY_SOURCE. Read from the build's files, which keep their symbols (those shipped are
# stripped copies).
sqlite_dll=$(dirname "$(dirname "$sqlite_lib")")/bin/sqlite3.dll
for file in "$build/gui/pu3merge.exe" "$build/cli/pu3merge-cli.exe" "$build/demo/pu3merge-demo.exe" \
            "$build"/tests/test_*.exe "$sqlite_dll"; do
  symbols=$(x86_64-w64-mingw32-nm "$file")
  grep -q ' [BD] __stack_chk_guard$' <<<"$symbols" && grep -q ' T __stack_chk_fail$' <<<"$symbols" ||
    fail "$file is built without stack protection, or takes it from libssp-0.dll"
done
grep -q ' T __memcpy_chk$' <<<"$(x86_64-w64-mingw32-nm "$sqlite_dll")" ||
  fail "$sqlite_dll is built without _FORTIFY_SOURCE"
echo "Windows: the programs, the test programs and sqlite3.dll carry stack protection with libssp linked in;" \
  "sqlite3.dll calls the checked functions of _FORTIFY_SOURCE"
# What a program or library lacks of address space layout randomisation with 64-bit addresses and
# of no-execute data: a flag of the three in its PE header, or its base relocations, without which
# Windows cannot move it whatever DYNAMIC_BASE says.
pe_lacks() { # FILE
  local header marks flag
  header=$(x86_64-w64-mingw32-objdump -p "$1")
  marks=$(sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p' <<<"$header")
  for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
    grep -qw "$flag" <<<"$marks" || echo "$flag"
  done
  awk '/^Entry 5 / && $3 !~ /^0+$/ {found = 1} END {exit !found}' <<<"$header" || echo relocations
}

# A display of its own from the start: Wine's desktop process, made with the prefix, serves
# every window of the session.
set_up_display --window-manager

# The build's programs, where the user the programs run as owns them; the tests start the staged
# command, which PU3MERGE_CLI names.
staged=$work/build
mkdir -p "$staged/tests" "$staged/cli" "$staged/demo"
cp "$build"/tests/test_*.exe "$staged/tests/"
cp "$build/cli/pu3merge-cli.exe" "$staged/cli/"
cp "$build/demo/pu3merge-demo.exe" "$staged/demo/"
cp "$setup" "$staged/"
give "$staged"
# Wine gives the programs the folder it is started in as theirs: one that their user can enter.
cd "$work"
# The libraries stay where the build took them (Qt finds its plugins and texts from the folder of
# Qt6Core.dll): Qt and SQLite in their cache, MinGW's runtime in the system.
runtime=("$qt/bin" "$(dirname "$(dirname "$sqlite_lib")")/bin"
         "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
         "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")
closed=$($runas find "${runtime[@]}" "$qt/plugins" "$qt/translations" ! -readable -print -quit \
           2>&1) || true
[ -z "$closed" ] || fail "the user $(id -un ${runas:+65534}) cannot read the libraries of the build:
$closed
Let every user read the cache $(dirname "$qt") (chmod -R a+rX) and enter the folders above it
(chmod a+x), or build with a cache where they can (PU3_CACHE, /var/cache/pu3merge by default, for
scripts/package/build-windows.sh), then run this script again."

# A Qt for MinGW is taken only when its provenance names what build-qt-mingw.sh would apply now:
# Debian's source version and its security patches.
fake=$work/cache
mkdir -p "$fake/qt-$qt_version-mingw64/bin"
cp -r "$(dirname "$qt")"/qt6-base_*.changes "$fake/" 2>/dev/null || true
printf '#!/bin/sh\n' >"$fake/qt-$qt_version-mingw64/bin/qt-cmake"
chmod +x "$fake/qt-$qt_version-mingw64/bin/qt-cmake"
at_hand() { PU3_CACHE=$fake PU3_QT_SEED=$work/no-seed.tar.xz "$root/scripts/package/build-windows.sh" --qt-at-hand 2>/dev/null; }
cp "$qt/PROVENANCE.txt" "$fake/qt-$qt_version-mingw64/"
at_hand || fail "a Qt of the provenance that build-qt-mingw.sh would make was refused"
sed -i 's/ cve-[^ ]*//' "$fake/qt-$qt_version-mingw64/PROVENANCE.txt"
! at_hand || fail "a Qt built without one of Debian's security patches was taken"
sed -e 's/qt6-base [^ ]*/qt6-base 6.4.2+dfsg-1/' "$qt/PROVENANCE.txt" >"$fake/qt-$qt_version-mingw64/PROVENANCE.txt"
! at_hand || fail "a Qt built from another source version was taken"
rm "$fake/qt-$qt_version-mingw64/PROVENANCE.txt"
! at_hand || fail "a Qt without a provenance was taken"
echo "Windows: a Qt for MinGW is taken only with the provenance that build-qt-mingw.sh would give it"

make_wine_prefix
user=$(ls "$c/users" | grep -vx Public)
appdata=$c/users/$user/AppData/Roaming
codepage() {
  wine reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v "$1" | tr -d '\r' |
    awk -v name="$1" '$1 == name {print $3}'
}
acp=$(codepage ACP)
oem=$(codepage OEMCP)
[ "$acp" = 1251 ] && [ "$oem" = 866 ] || fail "code pages $acp/$oem instead of 1251/866"
echo "Windows: Wine $(wine --version), ANSI code page $acp, console $oem"

# --- The test programs, with the Qt, SQLite and MinGW libraries of the build on the path -----
WINEPATH=$(for dir in "${runtime[@]}"; do printf '%s;' "$(winpath "$dir")"; done)
export WINEPATH
failed=()
cli_path=$(winpath "$staged/cli/pu3merge-cli.exe")
for test in "$staged"/tests/test_*.exe; do
  name=$(basename "$test" .exe)
  # QtTest writes to the debugger's channel when no console is attached: the report goes to a
  # file. (Wine passes no QT_ variable of Linux on, but WINEQT_… as QT_….)
  if (cd "$staged/tests" && PU3MERGE_CLI=$cli_path WINEQT_QPA_PLATFORM=offscreen timeout 900 \
        $runas /usr/lib/wine/wine64 "$test" -o "$(winpath "$work/$name.txt"),txt" \
        >"$work/$name.out" 2>&1); then
    echo "Windows: $name: $(grep '^Totals:' "$work/$name.txt")"
  else
    failed+=("$name")
    grep -a -E '^(FAIL|XPASS|QFATAL|QCRITICAL)|Loc:|failure location' -A3 "$work/$name.txt" ||
      cat "$work/$name.out" "$work/$name.txt" || true
    echo "Windows: $name FAILED"
  fi
done
[ ${#failed[@]} = 0 ] || fail "tests failed under Wine: ${failed[*]}"
# Where the system's ANSI code page is UTF-8 (an option of Windows 10 and later), a new work log
# is UTF-8 with its byte-order mark. Wine gives that code page in a locale without one of its
# own, taken when its server starts.
wineserver -k 2>/dev/null || true
(cd "$staged/tests" && LANG=ka_GE.UTF-8 LC_ALL=ka_GE.UTF-8 WINEQT_QPA_PLATFORM=offscreen \
   timeout 300 $runas /usr/lib/wine/wine64 test_worklogfile.exe newLogWhereTheCodePageIsUtf8 \
   -o "$(winpath "$work/utf8.txt"),txt" >"$work/utf8.out" 2>&1) || true
wineserver -k 2>/dev/null || true
grep -q '^PASS   : TestWorkLogFile::newLogWhereTheCodePageIsUtf8()' "$work/utf8.txt" ||
  { cat "$work/utf8.out" "$work/utf8.txt" 2>/dev/null; fail "the log where the ANSI code page is UTF-8"; }
# There a pack file in Windows-1251, as payroll programs write it, is still read, in that code page.
wineserver -k 2>/dev/null || true
(cd "$staged/tests" && LANG=ka_GE.UTF-8 LC_ALL=ka_GE.UTF-8 WINEQT_QPA_PLATFORM=offscreen \
   timeout 300 $runas /usr/lib/wine/wine64 test_open_pack.exe windows1251WhereTheCodePageIsUtf8 \
   -o "$(winpath "$work/utf8-pack.txt"),txt" >"$work/utf8-pack.out" 2>&1) || true
wineserver -k 2>/dev/null || true
grep -q '^PASS   : TestOpenPack::windows1251WhereTheCodePageIsUtf8()' "$work/utf8-pack.txt" ||
  { cat "$work/utf8-pack.out" "$work/utf8-pack.txt" 2>/dev/null; fail "the pack file in Windows-1251 where the ANSI code page is UTF-8"; }
[ "$(codepage ACP)" = 1251 ] || fail "the prefix did not come back to code page 1251"
echo "Windows: where the ANSI code page is UTF-8 (65001), a new log begins with the UTF-8 byte-order mark, and a pack file in Windows-1251 is read in it"
# The demo maker writes the same pack file as on Linux (Windows-1251 without Qt's converter).
make_demo "$linux" "$work/demo" >/dev/null
wine "$staged/demo/pu3merge-demo.exe" "$(winpath "$work/demo-windows")" >/dev/null
cmp "$work/demo-windows/pack.txt" "$work/demo/pack.txt" ||
  fail "the demo maker for Windows wrote another pack file than the Linux one"
unset WINEPATH

# --- Install silently, as a user ----------------------------------------------------------------
wine "$staged/$(basename "$setup")" /S
wineserver -w
installed=$c/users/$user/AppData/Local/Programs/pu3merge
shortcut="$appdata/Microsoft/Windows/Start Menu/Programs/Объединение пачек ПУ-3.lnk"
desktop_shortcut="$c/users/$user/Desktop/Объединение пачек ПУ-3.lnk"
[ -f "$installed/pu3merge.exe" ] && [ -f "$installed/pu3merge-cli.exe" ] ||
  fail "the installer put no programs into $installed"
[ -f "$shortcut" ] || fail "no Start menu entry $shortcut"
# The desktop shortcut is offered checked, and so made by a silent installation.
[ -f "$desktop_shortcut" ] || fail "no desktop shortcut $desktop_shortcut"
# The entries start the program in the user's documents, where its first file dialog opens, not
# in a folder of the installed files.
start_in=$(working_folder "$shortcut")
[ "$start_in" = "C:\\users\\$user\\Documents" ] ||
  fail "the Start menu entry starts the program in '$start_in', not in the Documents folder"
desktop_start_in=$(working_folder "$desktop_shortcut")
[ "$desktop_start_in" = "$start_in" ] ||
  fail "the desktop shortcut starts the program in '$desktop_start_in', not in the Documents folder"
[ -d "$appdata/Quorvine" ] || fail "the installer did not make %APPDATA%\\Quorvine"
[ -f "$installed/translations/qtbase_ru.qm" ] || fail "no Russian texts of Qt beside the programs"
# The licence and the notices, in the zip and in the install folder; the notices name every file
# of another origin than the project's that either holds.
zip=$build/pu3merge-$version-windows-x64.zip
for name in LICENSE.txt THIRD-PARTY-NOTICES.txt; do
  [ -f "$installed/$name" ] || fail "no $name in the install folder"
  unzip -l "$zip" "pu3merge-$version/$name" >/dev/null || fail "no $name in the zip"
done
cmp -s <(unzip -p "$zip" "pu3merge-$version/THIRD-PARTY-NOTICES.txt") "$installed/THIRD-PARTY-NOTICES.txt" ||
  fail "the zip and the install folder hold other notices"
shipped=$( (cd "$installed" && find . -type f \( -name '*.dll' -o -name '*.exe' -o -name '*.qm' \) -printf '%P\n'
           unzip -Z1 "$zip" | sed -n "s|^pu3merge-$version/||p" | grep -E '\.(dll|exe|qm)$') |
         grep -vx uninstall.exe | sort -u)
tr -d '\r' <"$installed/THIRD-PARTY-NOTICES.txt" >"$work/notices.txt"
unnamed=$(while read -r file; do
            grep -qxF "$file" "$work/notices.txt" || echo "$file"
          done <<<"$shipped")
[ -z "$unnamed" ] || fail "the notices do not name: $unnamed"
grep -q '^ *patches applied: cve-' "$work/notices.txt" ||
  fail "the notices do not quote the Qt's provenance"
echo "Windows: LICENSE.txt and THIRD-PARTY-NOTICES.txt in the zip and the install folder; the notices name" \
  "all $(wc -l <<<"$shipped") libraries, plugins and programs shipped and quote the Qt's provenance"
# Every program and library shipped, in the zip and in the install folder, the installer and its
# uninstaller: marked for ASLR with 64-bit addresses and for DEP. Debian's NSIS makes the
# installer and the uninstaller from a stub without base relocations (makensis does not handle
# them), so that Windows loads those two at their own address whatever their marks say: their
# relocations are left out of the check.
[ -f "$installed/uninstall.exe" ] || fail "no uninstaller in $installed"
unzip -q "$zip" -d "$work/zip"
nsis_made=("$staged/$(basename "$setup")" "$installed/uninstall.exe")
mapfile -d '' pe_files < <(find "$work/zip" "$installed" "${nsis_made[0]}" -type f \
                             \( -iname '*.exe' -o -iname '*.dll' \) -print0)
unhardened=$(for file in "${pe_files[@]}"; do
               lacks=$(pe_lacks "$file")
               case $file in
                 "${nsis_made[0]}" | "${nsis_made[1]}") lacks=$(grep -vx relocations <<<"$lacks" || true) ;;
               esac
               [ -z "$lacks" ] || echo "${file#"$work"/}: no" $lacks
             done)
[ -z "$unhardened" ] || fail "shipped without the marks of ASLR and DEP:
$unhardened"
echo "Windows: all ${#pe_files[@]} programs and libraries of the zip, the install folder and the installer" \
  "marked DYNAMIC_BASE, HIGH_ENTROPY_VA, NX_COMPAT, and but for the installer and the uninstaller relocatable"
echo "Windows: installed into $installed ($(cd "$installed" && find . -type f | wc -l) files), Start menu entry and desktop shortcut (in $start_in), %APPDATA%\\Quorvine"
cli=$installed/pu3merge-cli.exe

# --- The command on the demo, against the Linux build --------------------------------------------
# The same demo for both, in a folder with a Cyrillic name on drive C:.
demo="$c/users/$user/Documents/Пачки ПУ-3"
mkdir -p "$demo" "$work/linux"
cp "$work/demo/data.db" "$work/demo/pack.txt" "$work/linux/"
cp "$work/demo/data.db" "$work/demo/pack.txt" "$demo/"
give "$demo"
original=$work/demo/data.db

"$linux/cli/pu3merge-cli" --db "$work/linux/data.db" --pack "$work/linux/pack.txt" \
  --keep-months 3 --confirm-name yes >"$work/linux.log" 2>"$work/linux.err"
# The database named by dpu.cfg, as the dialog proposes it: no --db. The outside program writes
# its settings in the ANSI code page, with the Cyrillic folder in it; Qt for Windows has no
# converter of its own for that.
dos_demo=$(winpath "$demo" | sed 's/^Z:\\.*drive_c/C:/')
dpu_cfg windows-1251 "$dos_demo\\data.db" | sed 's/$/\r/' | iconv -f UTF-8 -t CP1251 >"$appdata/dpu.cfg"
give "$appdata/dpu.cfg"
status=0
wine "$cli" --pack "$dos_demo\\pack.txt" --keep-months 3 --confirm-name yes \
  >"$work/wine.log" 2>"$work/wine.err" </dev/null || status=$?
[ "$status" = 0 ] || { cat "$work/wine.err"; fail "the command ended with $status under Wine"; }
# The same log but for the paths (and the backup's name, which has the minute in it).
normalize() { sed -e "s|$1|DIR|g" -e 's|DIR.dat[0-9]*\.bak|DIR/BACKUP|' -e 's|\\|/|g' "$2"; }
diff <(normalize "$work/linux" "$work/linux.log") <(normalize "${dos_demo//\\/\\\\}" "$work/wine.log") ||
  fail "the work log under Wine differs from the Linux one"
grep -q 'Сотрудник:' "$work/wine.log" || fail "no person in the log: the pack was not decoded"
# The reconciliation as a workbook in the Cyrillic folder (a trial run: no backup, nothing written).
wine "$cli" --db "$dos_demo\\data.db" --pack "$dos_demo\\pack.txt" --keep-months 3 \
  --confirm-name yes --dry-run --report "$dos_demo\\сверка.xlsx" >/dev/null 2>"$work/report.err" \
  </dev/null || { cat "$work/report.err"; fail "the command could not write the workbook"; }
[ "$(unzip -Z1 "$demo/сверка.xlsx" | grep -c '^xl/worksheets/sheet[0-9]*\.xml$')" = 4 ] ||
  fail "the workbook written under Wine has not its four sheets"
unzip -p "$demo/сверка.xlsx" xl/worksheets/sheet1.xml | grep -Eq '<c r="C[0-9]+" s="[0-9]+"><v>[0-9.]+</v>' ||
  fail "the workbook written under Wine has not the numbers of the month totals"
rm "$demo/сверка.xlsx"
echo "Windows: the command writes the reconciliation's workbook into a folder with a Cyrillic name"
# The check of the pack file: the same findings as the Linux build's, read in the ANSI code page
# from the Cyrillic folder; warnings only, so status 0; nothing written beside the database.
"$linux/cli/pu3merge-cli" --check --pack "$work/linux/pack.txt" --db "$work/linux/data.db" \
  --keep-months 3 >"$work/linux-check.txt" 2>&1 || fail "the Linux build's check ended with $?"
bak_before=$(ls "$demo"/*.bak | wc -l)
status=0
wine "$cli" --check --pack "$dos_demo\\pack.txt" --db "$dos_demo\\data.db" --keep-months 3 \
  >"$work/wine-check.txt" 2>"$work/wine-check.err" </dev/null || status=$?
[ "$status" = 0 ] || { cat "$work/wine-check.err"; fail "the check under Wine ended with $status"; }
diff <(tr -d '\r' <"$work/linux-check.txt") <(tr -d '\r' <"$work/wine-check.txt") ||
  fail "the check under Wine found otherwise than the Linux build"
grep -q 'контрольная цифра личного номера «8030387F006PB5»' "$work/wine-check.txt" ||
  fail "the check under Wine did not find the demo's wrong check digit"
[ "$(ls "$demo"/*.bak | wc -l)" = "$bak_before" ] || fail "the check under Wine made a backup"
echo "Windows: the command's --check finds what the Linux build finds, status 0, no backup made"
dump() { sqlite3 "$1" .dump; }
diff <(dump "$work/linux/data.db") <(dump "$demo/data.db") ||
  fail "the rows after the merge under Wine differ from the Linux ones"
backups=("$demo"/*.bak)
# The backup is the engine's copy: the rows of the database before the merge.
[ ${#backups[@]} = 1 ] && [ "$(dump "${backups[0]}")" = "$(dump "$original")" ] ||
  fail "no backup with the rows of the database before the merge: ${backups[*]}"
# Once more within the minute: a second backup, the first one untouched.
cp "${backups[0]}" "$work/first.bak"
wine "$cli" --db "$dos_demo\\data.db" --pack "$dos_demo\\pack.txt" --keep-months 3 \
  --confirm-name yes --json >"$work/again.json" 2>/dev/null </dev/null || true
second=$(sed -n 's/.*"backup":"\([^"]*\)".*/\1/; T; s/\\\\/\\/g; p' "$work/again.json")
[ "$(ls "$demo"/*.bak | wc -l)" = 2 ] && cmp -s "${backups[0]}" "$work/first.bak" ||
  fail "the second run replaced or made no backup (${second})"
# A database file marked read-only: the merge fails at its first write and is undone.
cp "$original" "$demo/readonly.db"
give "$demo/readonly.db"
chmod a-w "$demo/readonly.db"
status=0
wine "$cli" --db "$dos_demo\\readonly.db" --pack "$dos_demo\\pack.txt" --keep-months 3 \
  --confirm-name yes >"$work/readonly.log" 2>"$work/readonly.err" </dev/null || status=$?
[ "$status" = 2 ] && grep -q 'attempt to write a readonly database' "$work/readonly.err" &&
  [ "$(dump "$demo/readonly.db")" = "$(dump "$original")" ] ||
  { cat "$work/readonly.err"; fail "a read-only database got status $status"; }
echo "Windows: the command merged the demo under Wine with the Linux build's log and rows;" \
  "dpu.cfg in windows-1251 read, the backup made and not replaced by the next ($second), a read-only" \
  "database refused with status 2"

# --- The command on a console: Russian text, typed answers, the progress line -------------------
# With no months kept the command asks before it replaces them all; expect(1) gives Wine a
# terminal, on which Wine's console shows what the program writes to it and takes what is typed
# once the question is asked. The status is the program's.
cat >"$work/console.exp" <<'EXP'
set timeout 120
set stty_init "raw -echo columns 200 rows 50"
set answer [lindex $argv 0]
spawn -noecho {*}[lrange $argv 1 end]
expect {
  -re {\[д/н\]:} { send "$answer\r" }
  timeout { exit 101 }
  eof { exit 102 }
}
expect { eof {} timeout { exit 103 } }
exit [lindex [wait] 3]
EXP
on_console() { # ANSWER DATABASE [PACK [OPTION ...]]
  cp "$original" "$demo/$2"
  give "$demo/$2"
  local status=0
  # (expect's own exit waits for a program that waits for input: a question asked again would
  # hold the script without the outer limit.)
  timeout -k 10 300 expect "$work/console.exp" "$1" $runas /usr/lib/wine/wine64 "$cli" --db "$dos_demo\\$2" \
    --pack "$dos_demo\\${3:-pack.txt}" "${@:4}" >"$work/$2.out" 2>&1 || status=$?
  tr -d '\r' <"$work/$2.out" | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' >"$work/$2.txt"
  return $status
}
shows() { # FILE PATTERN WHAT
  grep -q "$2" "$work/$1" || { cat "$work/$1"; fail "the console did not show $3"; }
}
# The Linux build answers by its option.
cp "$original" "$work/linux/yes.db"
"$linux/cli/pu3merge-cli" --db "$work/linux/yes.db" --pack "$work/linux/pack.txt" --yes \
  >/dev/null 2>&1
on_console д yes.db || fail "the command answered «д» on the console ended with $?"
shows yes.db.txt '^Выбран файл пачки ПУ-3 с новыми данными C:.*Пачки ПУ-3.pack.txt$' "the Russian log"
shows yes.db.txt '^Все имеющиеся данные будут заменены на новые. Продолжить?$' "the question"
shows yes.db.txt 'Прочитано 100%, записей 4, ' "the progress line"
shows yes.db.txt '^Итого: строк начислений записано 16' "the summary"
[ "$(dump "$demo/yes.db")" = "$(dump "$work/linux/yes.db")" ] ||
  fail "the merge on the console wrote other rows than the Linux build's"
status=0
on_console н no.db || status=$?
[ "$status" = 1 ] || { cat "$work/no.db.txt"; fail "«н» typed on the console did not stop the merge ($status)"; }
[ "$(dump "$demo/no.db")" = "$(dump "$original")" ] || fail "«н» typed on the console changed rows"
# Ctrl+Z and Enter at the question about a person found by name end the input: nobody is there
# to answer it, and the merge stops and is undone instead of creating the person again. Two
# records whose numbers the draft pack does not know, whose names it does:
printf '%s\r\n' 'ЗГЛВ=1.01=ПУ-3=2019==' 'ПЛАТЛ=190000001=ООО=' \
  '<ПУ-3=И=1=9999999X999PB9=Иванов=Иван=Иванович=01=' \
  'НЧСЛ=5=555,00=0=10,00=280,00=60,00=10,00=340,00=====1=' \
  '<ПУ-3=И=1=8888888Y888PB8=Петрова=Мария==01=' \
  'НЧСЛ=6=666,00=0=10,00=280,00=60,00=10,00=340,00=====1=' |
  iconv -f UTF-8 -t CP1251 >"$demo/byname.txt"
give "$demo/byname.txt"
status=0
on_console $'\x1a' eof.db byname.txt --keep-months 3 || status=$?
[ "$status" = 1 ] && grep -q '^Ввод закончился без ответа на вопрос о сотруднике' "$work/eof.db.txt" ||
  { cat "$work/eof.db.txt"; fail "Ctrl+Z at the name question on the console ended with $status"; }
[ "$(dump "$demo/eof.db")" = "$(dump "$original")" ] || fail "Ctrl+Z at the name question changed rows"
echo "Windows: on a console the command writes Russian, takes «д» and «н» typed, draws its progress line;" \
  "Ctrl+Z at the name question stops it with status 1, nothing written"

# --- The installed window under Xvfb --------------------------------------------------------------
# The paths typed into the file dialogs lead to a folder with a Latin name, which xdotool types
# without a keyboard map of its own.
desk=$c/users/$user/Documents/window
mkdir -p "$desk"
cp "$original" "$desk/data.db"
cp "$demo/pack.txt" "$desk/pack.txt"
give "$desk"
dos_desk=$(winpath "$desk" | sed 's/^Z:\\.*drive_c/C:/')
# A log from before, in the ANSI code page: the window's block is appended after it.
printf 'старый журнал\r\n' | iconv -f UTF-8 -t CP1251 >"$appdata/Quorvine/log.txt"
give "$appdata/Quorvine/log.txt"
# The window says where its controls are in a file of the work folder, which its user owns.
controls=$work/controls.txt
PU3MERGE_CONTROL_PLACES=$(winpath "$controls") wine "$installed/pu3merge.exe" >/dev/null 2>&1 &
set_window 60 "^Объединение пачек ПУ-3$"
sleep 2
# The file dialogs are Windows' own.
choose_file() { wine_choose_file "$@"; }
merge_in_window "$dos_desk\\data.db" "$dos_desk\\pack.txt"
# The reconciliation opens beside the window once the box of the figures is closed; Esc closes
# it, and the picture is of the main window alone.
# closes_by_escape TITLE WHAT: the window whose title matches TITLE appears, and Esc closes it.
closes_by_escape() {
  local shown
  shown=$(wait_for_window 30 "$1") || fail "$2 did not appear"
  focus "$shown"
  xdotool key Escape
  for _ in $(seq 20); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || break
    sleep 0.5
  done
  ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || fail "Esc did not close $2"
}
closes_by_escape "^Сверка$" "the reconciliation window"
# The check of the pack file from its link: its window opens beside, Esc closes it.
click checkPackLink
closes_by_escape "^Проверка файла пачки" "the check's window"
focus "$window"
sleep 1
import -frame -window "$window" "$root/docs/screenshot-windows.png"
click exitButton           # "Выход"
for _ in $(seq 100); do xdotool search --name "^Объединение пачек ПУ-3$" >/dev/null 2>&1 || break; sleep 0.2; done
wineserver -w
iconv -f CP1251 -t UTF-8 "$appdata/Quorvine/log.txt" | tr -d '\r' >"$work/window.log"
head -n 1 "$work/window.log" | grep -qx 'старый журнал' || fail "the old log was not kept"
grep -q '^Итого: записей о сотрудниках прочитано 4' "$work/window.log" ||
  { cat "$work/window.log"; fail "the window's work log was not appended at the exit"; }
[ "$(dump "$desk/data.db")" = "$(dump "$work/linux/data.db")" ] ||
  fail "the merge in the window wrote other rows"
echo "Windows: the installed window merged the demo, showed «Сверка» and «Проверка файла пачки» and closed them by Esc, docs/screenshot-windows.png, exit by «Выход» with the log appended"

# --- Uninstall ------------------------------------------------------------------------------------
wine "$installed/uninstall.exe" /S
wineserver -w
[ ! -e "$installed" ] || fail "the install folder is still there: $(find "$installed")"
[ ! -e "$shortcut" ] || fail "the Start menu entry is still there"
[ ! -e "$desktop_shortcut" ] || fail "the desktop shortcut is still there"
[ -f "$appdata/Quorvine/log.txt" ] || fail "the uninstaller took the work log"
echo "Windows: uninstalled, the install folder, the Start menu entry and the desktop shortcut gone, the work log kept"

# --- Over an installed 1.0 -----------------------------------------------------------------------
# The installer of 1.0: that version's windows/installer.nsi with the files of this build, but for
# two that an update has to deal with: its own help.doc, and a file that this version does not
# ship. Installed, with a file of the user's in its folder and the work log kept from above; then
# this version's installer over it, and its uninstaller.
mkdir "$work/old"
git -C "$root" show 66b886d:windows/installer.nsi >"$work/old/installer.nsi" ||
  fail "the tree's history has no windows/installer.nsi of 1.0 (66b886d)"
printf 'справка версии 1.0\r\n' >"$work/old/help.doc"
printf 'только в версии 1.0\r\n' >"$work/old/only-1.0.txt"
sed -e 's/^!macro InstallFiles$/!macro InstallFilesOfThisBuild/' \
  -e 's/^!macro RemoveFiles$/!macro RemoveFilesOfThisBuild/' "$build/installer-files.nsh" >"$work/old/files.nsh"
cat >>"$work/old/files.nsh" <<NSH
!macro InstallFiles
  !insertmacro InstallFilesOfThisBuild
  SetOutPath "\$INSTDIR"
  File "/oname=help.doc" "$work/old/help.doc"
  File "$work/old/only-1.0.txt"
!macroend
!macro RemoveFiles
  !insertmacro RemoveFilesOfThisBuild
  Delete "\$INSTDIR\\only-1.0.txt"
!macroend
NSH
makensis -V1 -INPUTCHARSET UTF8 -DVERSION=1.0 -DFILES="$work/old/files.nsh" \
  -DICON="$root/gui/icons/pu3merge.ico" -DOUTFILE="$staged/pu3merge-1.0-setup.exe" \
  "$work/old/installer.nsi" >/dev/null
give "$staged/pu3merge-1.0-setup.exe"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
registered() { # VALUE: of the entry in "Apps and features"
  wine reg query "$uninstall_key\\pu3merge" /v "$1" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
wine "$staged/pu3merge-1.0-setup.exe" /S
wineserver -w
[ "$(registered DisplayVersion)" = 1.0 ] && [ -f "$installed/only-1.0.txt" ] ||
  fail "the installer of 1.0 did not install"
mine="$installed/мои заметки.txt"
printf 'заметки бухгалтера\r\n' >"$mine"
give "$mine"
cp "$mine" "$work/mine.txt"
cp "$appdata/Quorvine/log.txt" "$work/log-before-update.txt"
wine "$staged/$(basename "$setup")" /S
wineserver -w
# Exactly this version's files beside the user's one and the uninstaller; the user's file and the
# log as they were; one entry, this version's.
changed=$(diff -rq -x uninstall.exe -x "$(basename "$mine")" "$build/pu3merge-$version" "$installed") ||
  fail "after the update the install folder differs from this version's files:
$changed"
cmp -s "$mine" "$work/mine.txt" || fail "the update changed the user's file in the install folder"
cmp -s "$appdata/Quorvine/log.txt" "$work/log-before-update.txt" || fail "the update changed the work log"
entries=$(wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r' | grep -c '^HKEY_CURRENT_USER' || true)
[ "$entries" = 1 ] && [ "$(registered DisplayVersion)" = "$version" ] &&
  [ "$(registered Publisher)" = "pu3merge developers" ] ||
  fail "after the update \"Apps and features\" has $entries entries, version $(registered DisplayVersion), publisher $(registered Publisher)"
[ -f "$shortcut" ] && [ -f "$desktop_shortcut" ] || fail "after the update a shortcut is missing"
echo "Windows: over 1.0 this version's installer replaced the program and removed what only 1.0 had," \
  "kept the user's file and the log, and left one entry, $version by pu3merge developers"
wine "$installed/uninstall.exe" /S
wineserver -w
left=$(cd "$installed" && find . -mindepth 1)
[ "$left" = "./$(basename "$mine")" ] && cmp -s "$mine" "$work/mine.txt" ||
  fail "after the update the uninstaller left in the install folder: $left"
[ ! -e "$shortcut" ] && [ ! -e "$desktop_shortcut" ] || fail "after the update the uninstaller left a shortcut"
[ -z "$(registered DisplayVersion)" ] || fail "after the update the uninstaller left the entry in \"Apps and features\""
cmp -s "$appdata/Quorvine/log.txt" "$work/log-before-update.txt" || fail "the uninstaller changed the work log"
echo "Windows: then its uninstaller removed everything that either version installed, and nothing of the user's"

# --- Signed --------------------------------------------------------------------------------------
# The build packed again with a certificate made here for the test alone (self-signed, for code
# signing, its password in the environment as a release gives it): every program and library of
# the folder and the zip, the installer and the uninstaller it installs carry a SHA-256
# signature that osslsigncode verifies against that certificate, and the signed installer still
# installs and uninstalls.
mkdir "$work/certificate"
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=pu3merge test signing/" \
  -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
  -keyout "$work/certificate/key.pem" -out "$work/certificate/cert.pem" 2>/dev/null ||
  fail "openssl could not make a test certificate"
password=$(openssl rand -hex 16)
export PU3_SIGN_PASSWORD=$password
openssl pkcs12 -export -inkey "$work/certificate/key.pem" -in "$work/certificate/cert.pem" \
  -out "$work/certificate/test.pfx" -passout env:PU3_SIGN_PASSWORD ||
  fail "openssl could not pack the test certificate"
PU3_SIGN_PKCS12=$work/certificate/test.pfx "$root/scripts/package/package-windows.sh" "$build" \
  "$work/signed" >"$work/signed.log" 2>&1 ||
  { cat "$work/signed.log"; fail "the build could not be packed signed"; }
unset PU3_SIGN_PASSWORD
! grep -qF "$password" "$work/signed.log" || fail "the password is in what the signing printed"
signed_setup=$work/signed/pu3merge-$version-setup.exe
verify() {
  osslsigncode verify -CAfile "$work/certificate/cert.pem" -in "$1" >"$work/verify.log" 2>&1 &&
    grep -q 'Signature verification: ok' "$work/verify.log" &&
    grep -qi 'Message digest algorithm *: SHA256' "$work/verify.log"
}
mkdir "$work/signed/zip"
unzip -q "$work/signed/pu3merge-$version-windows-x64.zip" -d "$work/signed/zip"
mapfile -d '' to_verify < <(find "$work/signed/pu3merge-$version" "$work/signed/zip" -type f \
                              \( -iname '*.exe' -o -iname '*.dll' \) -print0)
to_verify+=("$signed_setup")
for file in "${to_verify[@]}"; do
  verify "$file" || { cat "$work/verify.log"; fail "no valid signature on ${file#"$work"/}"; }
done
cp "$signed_setup" "$staged/signed-setup.exe"
give "$staged/signed-setup.exe"
wine "$staged/signed-setup.exe" /S
wineserver -w
[ -f "$installed/pu3merge.exe" ] && [ -f "$installed/uninstall.exe" ] ||
  fail "the signed installer put no programs into $installed"
for file in "$installed/uninstall.exe" "$installed/pu3merge.exe" "$installed/Qt6Core.dll"; do
  verify "$file" || { cat "$work/verify.log"; fail "the signed installer installed ${file#"$c"/} unsigned"; }
done
[ "$(wine "$installed/pu3merge-cli.exe" --version 2>/dev/null | tr -d '\r')" = "pu3merge-cli $version" ] ||
  fail "the signed command does not run"
wine "$installed/uninstall.exe" /S
wineserver -w
left=$(cd "$installed" 2>/dev/null && find . -mindepth 1 ! -name "$(basename "$mine")")
[ -z "$left" ] || fail "the signed uninstaller left: $left"
echo "Windows: signed with a test certificate: ${#to_verify[@]} programs, libraries and the installer verified" \
  "(SHA-256), the uninstaller too; the signed installer installed, ran and uninstalled"
echo "Windows: everything passed under Wine in $((SECONDS - started)) s"
