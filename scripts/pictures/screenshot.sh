#!/usr/bin/env bash
# Starts the window under Xvfb on the demo database, chooses the database and the demo pack,
# keeps 3 months, runs the merge, closes the reconciliation window that opens after it, and saves
# a picture of the window as docs/screenshot.png.
# With --trial-run the merge is a trial run (its check box ticked first), and the picture is
# docs/screenshot-trial-run.png.
# With --reconciliation the picture is of the reconciliation window, its month totals, as
# docs/screenshot-reconciliation.png; with --reconciliation N, of its persons after the merge of
# a generated pack of N persons (pu3merge-demo FOLDER N), as docs/screenshot-reconciliation-N.png.
# With --restore, after the merge the backup made before it is restored through the link
# "Восстановить из резервной копии…": a picture of the list of backups as
# docs/screenshot-restore-list.png, and of the window afterwards as docs/screenshot-restore.png.
# With --check there is no merge: the database and the demo pack are chosen, three months kept,
# and the link "Проверить файл пачки" is pressed by the keyboard; the picture is of the window
# «Проверка» as docs/screenshot-check.png.
# Usage: scripts/pictures/screenshot.sh [--trial-run | --reconciliation [N] | --restore | --check]
#        [BUILD_DIR]
# (default build; configured when missing)
. "$(dirname "$0")/../lib.sh"
cd "$root"

install_missing xvfb xauth x11-utils xdotool imagemagick openbox

picture=docs/screenshot.png
# The controls clicked before the merge.
also=()
reconciliation=
persons=
restore=
check=
if [ "${1:-}" = --check ]; then
  check=yes
  picture=docs/screenshot-check.png
  shift
elif [ "${1:-}" = --trial-run ]; then
  also=(trialRunCheck)        # "Пробный запуск (ничего не записывать)"
  picture=docs/screenshot-trial-run.png
  shift
elif [ "${1:-}" = --restore ]; then
  restore=yes
  picture=docs/screenshot-restore.png
  shift
elif [ "${1:-}" = --reconciliation ]; then
  reconciliation=yes
  picture=docs/screenshot-reconciliation.png
  shift
  if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    persons=$1
    picture=docs/screenshot-reconciliation-$persons.png
    shift
  fi
fi
build=${1:-build}
build_targets "$build" pu3merge pu3merge-demo

# A folder of a plain name, as an accountant's would be: the pictures show its paths, which a
# temporary folder's random name would spoil (Latin letters: xdotool cannot type every Cyrillic
# one). One that is there already is not taken.
work=${PU3_PICTURE_FOLDER:-/home/buh/pu3}
[ ! -e "$work" ] || fail "$work is there already: remove it, or name another in PU3_PICTURE_FOLDER"
mkdir -p "$work"
appdata=$(mktemp -d)
cleanup() {
  stop_display
  rm -rf "$work" "$appdata"
  # The folders made above it, when nothing else is in them.
  rmdir -p --ignore-fail-on-non-empty "$(dirname "$work")" 2>/dev/null || true
}
trap cleanup EXIT

if [ -n "$persons" ]; then
  "$build/demo/pu3merge-demo" "$work" "$persons"
else
  make_demo "$build" "$work"
fi
mkdir -p "$appdata/Quorvine"

# A window manager, as on a desktop: windows are activated and stacked as a user sees them.
set_up_display --window-manager
set_up_window "$appdata" "$build/gui/pu3merge"

# A file dialog of the window, Qt's own: the path typed into its name box, as a user would.
choose_file() { # CONTROL PATH
  click "$1"
  local dialog
  dialog=$(wait_for_window 30 "^Открыть$") || fail "the file dialog did not appear"
  xdotool windowfocus --sync "$dialog"
  xdotool type --delay 10 "$2"
  sleep 0.3
  # The first Enter may only take the name box's completion; the next one opens the file.
  for _ in 1 2 3; do
    xdotool key Return
    sleep 0.7
    xdotool search --onlyvisible --name "^Открыть$" >/dev/null 2>&1 || break
  done
}

if [ -n "$check" ]; then
  choose_file chooseDatabaseButton "$work/data.db"
  choose_file choosePackButton "$work/pack.txt"
  click keepMonthsSlider.handle
  xdotool key --window "$window" Right Right Right
  sleep 0.5
  # The link is the next stop after the pack file's "...": reached and pressed by the keyboard.
  click choosePackButton
  dialog=$(wait_for_window 30 "^Открыть$") || fail "the file dialog did not appear"
  xdotool windowfocus --sync "$dialog"
  xdotool key Escape
  sleep 0.5
  focus "$window"
  xdotool key Tab space
  shown=$(wait_for_window 30 "^Проверка") || fail "the check's window did not appear"
  focus "$shown"
  sleep 1
  mkdir -p docs
  import -window "$shown" "$picture"
  echo "$picture"
  exit 0
fi

merge_in_window "$work/data.db" "$work/pack.txt" "${also[@]}"
# The reconciliation opens in a window of its own once the box of the figures is closed.
shown=$(wait_for_window 30 "^Сверка") || fail "the reconciliation window did not appear"
mkdir -p docs
if [ -n "$reconciliation" ]; then
  focus "$shown"
  # A generated pack: its persons, the tab after the month totals, and the second person's
  # months below them (Tab to the grid, the arrow down).
  if [ -n "$persons" ]; then
    xdotool key --window "$shown" ctrl+Tab
    sleep 0.5
    xdotool key Tab Tab Down
  fi
  sleep 1
  import -window "$shown" "$picture"
else
  focus "$shown"
  # As typed: the window is gone before the key is let go.
  xdotool key Escape
  sleep 1
  if [ -n "$restore" ]; then
    click restoreLink
    list=$(wait_for_window 30 "^Восстановление из резервной копии$") ||
      fail "the list of backups did not appear"
    focus "$list"
    # The newest backup, the one made before the merge, is picked: "Восстановить…".
    sleep 0.5
    import -window "$list" docs/screenshot-restore-list.png
    xdotool key Return
    for title in "^Confirm$" "^Information$"; do
      box=$(wait_for_window 30 "$title") || fail "the box $title did not appear"
      focus "$box"
      xdotool key Return
      sleep 1
    done
  fi
  import -window "$window" "$picture"
fi
echo "$picture"
