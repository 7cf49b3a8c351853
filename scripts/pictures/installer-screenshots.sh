#!/usr/bin/env bash
# Pictures of every page of the Windows installer and its uninstaller, as a user steps through
# them under Wine in the Russian locale (a fresh Wine prefix, Xvfb and openbox), into
# docs/installer-*.png. Run by hand after scripts/package/build-windows.sh when the pages change,
# and look at the pictures: they are for reading, no test compares them.
# Usage: scripts/pictures/installer-screenshots.sh [BUILD_DIR]   (build-windows by default)
. "$(dirname "$0")/../lib.sh"
cd "$root"
set_windows_build "${1:-}"

install_missing wine64 locales xvfb xauth x11-utils openbox xdotool imagemagick

set_up_wine_session /tmp/pu3merge-screens.XXXXXX
# The user's folders are named after USER, as an accountant's would be.
export USER=Бухгалтер

set_up_display --window-manager
make_wine_prefix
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
  window=$(wait_for_window 60 "^$1 ?\$") || fail "no window «$1»"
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
wineserver -w

wine "$(echo "C:/users/$USER/AppData/Local/Programs/pu3merge/uninstall.exe" | tr / '\\')" \
  >/dev/null 2>&1 &
window_named "Удаление программы «Объединение пачек ПУ-3»"
shot uninstaller-1-confirm
xdotool windowactivate --sync "$window" key Return    # «Удалить»
for _ in $(seq 120); do [ ! -e "$installed/pu3merge.exe" ] && break; sleep 0.5; done
shot uninstaller-2-done
xdotool windowactivate --sync "$window" key Return    # «Закрыть»
wineserver -w
