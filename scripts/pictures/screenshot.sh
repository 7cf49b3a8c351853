#!/usr/bin/env bash
# Starts the window under Xvfb on the demo database, chooses the database and the demo pack,
# keeps 3 months, runs the merge and saves a picture of the window as docs/screenshot.png.
# With --trial-run the merge is a trial run (its check box ticked first), and the picture is
# docs/screenshot-trial-run.png.
# Usage: scripts/pictures/screenshot.sh [--trial-run] [BUILD_DIR]   (default build; configured
# when missing)
. "$(dirname "$0")/../lib.sh"
cd "$root"

install_missing xvfb xauth x11-utils xdotool imagemagick

picture=docs/screenshot.png
# The controls clicked before the merge.
also=()
if [ "${1:-}" = --trial-run ]; then
  also=(trialRunCheck)        # "Пробный запуск (ничего не записывать)"
  picture=docs/screenshot-trial-run.png
  shift
fi
build=${1:-build}
build_targets "$build" pu3merge pu3merge-demo

work=$(mktemp -d)
cleanup() {
  stop_display
  rm -rf "$work"
}
trap cleanup EXIT

make_demo "$build" "$work/demo"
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
mkdir -p docs
import -window "$window" "$picture"
echo "$picture"
