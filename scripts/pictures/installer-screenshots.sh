#!/usr/bin/env bash
# Pictures of every page of the Windows installer and its uninstaller, as a user steps through
# them under Wine in the Russian locale (a fresh Wine prefix, Xvfb and openbox), into
# docs/installer-*.png. Run by hand after scripts/package/build-windows.sh when the pages change, and look
# at the pictures: they are for reading, no test compares them.
# Usage: scripts/pictures/installer-screenshots.sh [BUILD_DIR]   (build-windows by default)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=$(cd "${1:-build-windows}" && pwd)

scripts/install-missing.sh wine64 locales xvfb xauth x11-utils openbox xdotool imagemagick
locale -a | grep -qx 'ru_RU.utf8' || localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
version=$(scripts/version.sh)
setup=$build/pu3merge-$version-setup.exe
[ -f "$setup" ] || { echo "no $setup: run scripts/package/build-windows.sh first" >&2; exit 1; }

work=$(mktemp -d /tmp/pu3merge-screens.XXXXXX)
xvfb_pid=
openbox_pid=
cleanup() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# The user's folders are named after USER, as an accountant's would be.
export HOME=$work WINEPREFIX=$work/prefix WINEDEBUG=-all WINEARCH=win64 USER=Бухгалтер
export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
wine() { /usr/lib/wine/wine64 "$@"; }

. "$root/scripts/window-display.sh"
start_display
openbox >/dev/null 2>&1 &
openbox_pid=$!
wine wineboot -i >/dev/null 2>&1
/usr/lib/wine/wineserver -w
installed=$WINEPREFIX/drive_c/users/$USER/AppData/Local/Programs/pu3merge

# The window's picture, with its title bar, once it has stopped changing.
picture() { import -frame -window "$window" png:- 2>/dev/null | md5sum; }
settle() {
  local before now
  before=$(picture)
  for _ in $(seq 60); do
    sleep 0.5
    now=$(picture)
    [ "$now" = "$before" ] && return 0
    before=$now
  done
  echo "the window did not settle" >&2
  exit 1
}
shot() { # NAME
  settle
  import -frame -window "$window" "$root/docs/$1.png"
  echo "docs/$1.png"
}
# Keys to the window, then a wait until its picture changes (the next page).
press() { # KEY...
  local before
  before=$(picture)
  xdotool windowactivate --sync "$window" key "$@"
  for _ in $(seq 60); do
    sleep 0.5
    [ "$(picture)" != "$before" ] && return 0
  done
  echo "the window did not change after $*" >&2
  exit 1
}
# (The uninstaller's title ends in a blank.)
window_named() { # TITLE
  window=$(timeout 60 xdotool search --sync --onlyvisible --name "^$1 ?\$" | head -n 1 || true)
  [ -n "$window" ] || { echo "no window «$1»" >&2; exit 1; }
}

cp "$setup" "$work/"
cd "$work"
wine "$work/$(basename "$setup")" >/dev/null 2>&1 &
window_named "Установка программы «Объединение пачек ПУ-3»"
shot installer-1-welcome
press Return
shot installer-2-license
press Return                       # «Принимаю»
# With the description of the desktop shortcut, the mouse over its name.
xdotool mousemove --window "$window" 250 151
shot installer-3-components
press Return
shot installer-4-folder
xdotool windowactivate --sync "$window" key Return    # «Установить»
for _ in $(seq 120); do [ -f "$installed/uninstall.exe" ] && break; sleep 0.5; done
shot installer-5-copied
press Return
shot installer-6-finish
# Not started from the last page: the check box, which has the focus, cleared.
press space
xdotool windowactivate --sync "$window" key Return
/usr/lib/wine/wineserver -w

wine "$(echo "C:/users/$USER/AppData/Local/Programs/pu3merge/uninstall.exe" | tr / '\\')" \
  >/dev/null 2>&1 &
window_named "Удаление программы «Объединение пачек ПУ-3»"
shot uninstaller-1-confirm
xdotool windowactivate --sync "$window" key Return    # «Удалить»
for _ in $(seq 120); do [ ! -e "$installed/pu3merge.exe" ] && break; sleep 0.5; done
shot uninstaller-2-done
xdotool windowactivate --sync "$window" key Return    # «Закрыть»
/usr/lib/wine/wineserver -w
