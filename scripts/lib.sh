# shellcheck shell=bash
# Sourced by the scripts, from their own folder, first: what several of them do alike. A script
# that sources it stops at the first command that fails, at an unset variable and at a failure
# inside a pipe; the folder stays the caller's, $root is the top of the tree. A function that
# sets variables of the caller's says so by its name (set_…) and in its comment; the others
# give their results on their output.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Says what failed and ends the script. (A script may define its own after sourcing this file:
# the functions below then fail through it.)
fail() {
  echo "$*" >&2
  exit 1
}

# install_missing PACKAGE...: the Debian packages among them that are not installed yet,
# installed (as root).
install_missing() {
  local missing=() package
  for package in "$@"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Устанавливаем: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

# The version of the build: the number of the first "## " heading of CHANGELOG.md, which
# CMakeLists.txt takes too.
# export_source_date: SOURCE_DATE_EPOCH, unless given, the time of the tree's last commit (or,
# outside a Git tree, now), for everything a build stamps with a time: Qt's resource compiler,
# dpkg-deb, the zip and the installer. Two builds of one commit then stamp the same time.
export_source_date() {
  if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)
  fi
  export SOURCE_DATE_EPOCH
}

project_version() {
  sed -n '/^## [0-9]/{s/^## \([0-9][0-9.]*\) .*/\1/p;q}' "$root/CHANGELOG.md"
}

# build_targets BUILD_DIR TARGET...: the targets built in BUILD_DIR, which scripts/setup.sh
# configures first (installing what the build needs) when it is not configured yet.
build_targets() {
  local build=$1
  shift
  if [ -f "$build/CMakeCache.txt" ]; then
    cmake --build "$build" --target "$@"
  else
    PU3_BUILD_TARGETS="$*" "$root/scripts/setup.sh" "$build"
  fi
}

# set_windows_build [BUILD_DIR]: sets $build to the build of scripts/package/build-windows.sh
# (build-windows by default), $version to its version and $setup to its installer.
set_windows_build() {
  build=$(cd "${1:-build-windows}" && pwd)
  version=$(project_version)
  setup=$build/pu3merge-$version-setup.exe
  [ -f "$setup" ] || fail "no $setup: run scripts/package/build-windows.sh first"
}

# --- The demo ---------------------------------------------------------------------------------
# make_demo BUILD_DIR FOLDER: the demo database of the outside program and the demo pack file,
# FOLDER/data.db and FOLDER/pack.txt, written by the demo maker of that build.
make_demo() {
  "$1/demo/pu3merge-demo" "$2"
}

# dpu_cfg ENCODING DATABASE: the outside program's settings (dpu.cfg), naming DATABASE as its
# database and declaring ENCODING, in which the caller writes them.
dpu_cfg() {
  printf '<?xml version="1.0" encoding="%s"?>\n' "$1"
  printf '<config><preferences><dpu.datasource.sqliteFilePth>%s</dpu.datasource.sqliteFilePth></preferences></config>\n' "$2"
}

# --- A display of the script's own, and the window on it --------------------------------------
# stop_display ends what set_up_display and set_up_window started; a script calls it from its own
# cleanup.
xvfb_pid=
window_manager_pid=
app_pid=
# The program's window, and the file in which it says where its controls are.
window=
controls=

# set_up_display [--window-manager]: a virtual display, with openbox on it when asked (Wine's
# windows want one); sets and exports DISPLAY, and sets $xvfb_pid and $window_manager_pid.
set_up_display() {
  local display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$display
  for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  if [ "${1:-}" = --window-manager ]; then
    openbox >/dev/null 2>&1 &
    window_manager_pid=$!
    # A window mapped before the manager has taken the display may never be shown by it: wait
    # for the manager to announce itself on the root window.
    for _ in $(seq 50); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.1
    done
  fi
}

stop_display() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$window_manager_pid" ] && kill "$window_manager_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -z "$controls" ] || rm -f "$controls"
}

# wait_for_window SECONDS TITLE: the id of a visible window whose title matches the regular
# expression TITLE, once there is one; fails when none comes within SECONDS.
wait_for_window() {
  local id
  id=$(timeout "$1" xdotool search --sync --onlyvisible --name "$2" | head -n 1 || true)
  [ -n "$id" ] && echo "$id"
}

# set_up_window APPDATA COMMAND [ARG ...]: the program on the display, with its own APPDATA;
# sets $app_pid to its process, then $window and $controls as set_window does.
set_up_window() {
  local appdata=$1
  shift
  controls=$(mktemp)
  APPDATA=$appdata PU3MERGE_CONTROL_PLACES=$controls QT_QPA_PLATFORM=xcb "$@" >/dev/null 2>&1 &
  app_pid=$!
  set_window 30 "Объединение пачек ПУ-3"
}

# set_window SECONDS TITLE: waits for the program's window and sets $window to it, and for the
# file in which it says where its controls are ($controls, which PU3MERGE_CONTROL_PLACES named to
# it).
set_window() {
  window=$(wait_for_window "$1" "$2") || fail "the window did not appear"
  for _ in $(seq $(($1 * 10))); do
    [ -s "$controls" ] && return 0
    sleep 0.1
  done
  fail "the window did not say where its controls are"
}

# click CONTROL: a click in the middle of the window's control of that object name
# (keepMonthsSlider.handle: the slider's handle), and a second for the window to answer it.
click() {
  local place
  place=$(awk -v name="$1" '$1 == name {print int($2 + $4 / 2), int($3 + $5 / 2)}' "$controls")
  [ -n "$place" ] || fail "the window has no control $1"
  # shellcheck disable=SC2086
  xdotool mousemove --window "$window" $place click 1
  sleep 1
}

# focus WINDOW: the window takes the keys: activated through the window manager when one runs,
# focused directly otherwise.
focus() {
  if [ -n "$window_manager_pid" ]; then
    xdotool windowactivate --sync "$1"
  else
    xdotool windowfocus --sync "$1"
  fi
}

# merge_in_window DATABASE PACK [CONTROL ...]: the demo merge as a user makes it in the window:
# the database and the pack file chosen through their file dialogs by the script's own
# choose_file CONTROL PATH (Qt's dialogs and Windows' differ), three months kept, the CONTROLs
# clicked, the merge run and the box of its figures closed.
merge_in_window() {
  local database=$1 pack=$2 box control
  shift 2
  choose_file chooseDatabaseButton "$database"
  choose_file choosePackButton "$pack"
  # The slider taken by its handle, then three steps to the right.
  click keepMonthsSlider.handle
  xdotool key --window "$window" Right Right Right
  sleep 0.5
  for control in "$@"; do
    click "$control"
  done
  click mergeButton
  box=$(wait_for_window 60 "^Information$") || fail "the closing box of the merge did not appear"
  focus "$box"
  xdotool key Return
  sleep 2
}

# --- Wine ---------------------------------------------------------------------------------------
# The Windows programs under Debian's Wine, as the user that $runas switches to (a setpriv
# command) or as this one.
runas=
wine() { $runas /usr/lib/wine/wine64 "$@"; }
wineserver() { $runas /usr/lib/wine/wineserver "$@"; }

# set_up_wine_session TEMPLATE: sets $work to a work folder of the script's own (mktemp -d
# TEMPLATE), which is Wine's home and holds its prefix, and exports Wine's settings: the Russian
# locale (ANSI code page 1251, console 866), no Mono or Gecko installation prompt when the prefix
# is made, no Linux menu entries for the Start menu's. When the script ends, Wine's programs and
# the display stop and the folder goes.
set_up_wine_session() {
  work=$(mktemp -d "$1")
  trap end_wine_session EXIT
  locale -a | grep -qx 'ru_RU.utf8' || localedef -i ru_RU -f UTF-8 ru_RU.UTF-8
  export HOME=$work WINEPREFIX=$work/prefix WINEDEBUG=-all WINEARCH=win64
  export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
  export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
}

end_wine_session() {
  wineserver -k 2>/dev/null || true
  stop_display
  rm -rf "$work"
}

# wine_choose_file CONTROL PATH: a file dialog of the window under Wine, Windows' own (untitled
# there), opened by a click on CONTROL; the path typed into its name box, as a user does.
wine_choose_file() { # CONTROL PATH
  click "$1"
  local dialog= id
  for _ in $(seq 60); do
    for id in $(xdotool search --onlyvisible --class '^pu3merge\.exe$' 2>/dev/null); do
      [ "$id" != "$window" ] && xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -q DIALOG && dialog=$id
    done
    [ -n "$dialog" ] && break
    sleep 0.5
  done
  [ -n "$dialog" ] || fail "the file dialog did not appear"
  xdotool windowactivate --sync "$dialog"
  sleep 0.5
  # The name the dialog proposes goes first.
  xdotool key End shift+Home BackSpace
  xdotool type --delay 20 "$2"
  xdotool key Return
  for _ in $(seq 20); do
    xwininfo -id "$dialog" 2>/dev/null | grep -q IsViewable || return 0
    sleep 0.5
  done
  fail "the file dialog did not take $2"
}

# The prefix made, once the display is there.
make_wine_prefix() {
  wine wineboot -i >/dev/null 2>&1
  wineserver -w
}
