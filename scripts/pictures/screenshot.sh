#!/usr/bin/env bash
# Starts the window under Xvfb on the demo database, chooses the database and the demo pack,
# keeps 3 months, runs the merge, closes the reconciliation window that opens after it, and saves
# a picture of the window as docs/screenshot.png.
# With --trial-run the merge is a trial run (its check box ticked first), and the picture is
# docs/screenshot-trial-run.png.
# With --reconciliation the picture is of the reconciliation window, its month totals, as
# docs/screenshot-reconciliation.png; with --reconciliation N, of its persons after the merge of
# a generated pack of N persons (pu3merge-demo FOLDER N), as docs/screenshot-reconciliation-N.png.
# Usage: scripts/pictures/screenshot.sh [--trial-run | --reconciliation [N]] [BUILD_DIR]
# (default build; configured when missing)
. "$(dirname "$0")/../lib.sh"
cd "$root"

install_missing xvfb xauth x11-utils xdotool imagemagick

picture=docs/screenshot.png
# The controls clicked before the merge.
also=()
reconciliation=
persons=
if [ "${1:-}" = --trial-run ]; then
  also=(trialRunCheck)        # "Пробный запуск (ничего не записывать)"
  picture=docs/screenshot-trial-run.png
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

work=$(mktemp -d)
cleanup() {
  stop_display
  rm -rf "$work"
}
trap cleanup EXIT

if [ -n "$persons" ]; then
  "$build/demo/pu3merge-demo" "$work/demo" "$persons"
else
  make_demo "$build" "$work/demo"
fi
mkdir -p "$work/appdata/Quorvine"

start_display
start_window "$work/appdata" "$build/gui/pu3merge"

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

merge_in_window "$work/demo/data.db" "$work/demo/pack.txt" "${also[@]}"
# The reconciliation opens in a window of its own once the box of the figures is closed.
shown=$(wait_for_window 30 "^Сверка") || fail "the reconciliation window did not appear"
mkdir -p docs
if [ -n "$reconciliation" ]; then
  focus "$shown"
  # A generated pack: its persons, the tab after the month totals.
  [ -n "$persons" ] && xdotool key --window "$shown" ctrl+Tab
  sleep 1
  import -window "$shown" "$picture"
else
  focus "$shown"
  xdotool key --window "$shown" Escape
  sleep 1
  import -window "$window" "$picture"
fi
echo "$picture"
