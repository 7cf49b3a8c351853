#!/usr/bin/env bash
# Starts the window under Xvfb on the demo database, chooses the database and the demo pack,
# keeps 3 months, runs the merge and saves a picture of the window as docs/screenshot.png.
# With --trial-run the merge is a trial run (its check box ticked first), and the picture is
# docs/screenshot-trial-run.png.
# Usage: scripts/pictures/screenshot.sh [--trial-run] [BUILD_DIR]   (default build; configured and built
# when missing)
set -euo pipefail
cd "$(dirname "$0")/../.."

scripts/install-missing.sh xvfb xauth x11-utils xdotool imagemagick

picture=docs/screenshot.png
trial_run=
if [ "${1:-}" = --trial-run ]; then
  trial_run=yes
  picture=docs/screenshot-trial-run.png
  shift
fi
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || scripts/setup.sh "$build"
cmake --build "$build" --target pu3merge pu3merge-demo

work=$(mktemp -d)
. scripts/window-display.sh
cleanup() {
  stop_window
  rm -rf "$work"
}
trap cleanup EXIT

"$build/demo/pu3merge-demo" "$work/demo"
mkdir -p "$work/appdata/Quorvine"

start_display
start_window "$work/appdata" "$build/gui/pu3merge"
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.7; }

# A file dialog of the window: the path typed into its name box, as a user would.
choose() {
  click "$1" "$2"
  local dialog
  dialog=$(timeout 30 xdotool search --sync --onlyvisible --name "^Открыть$" | head -n 1)
  [ -n "$dialog" ] || { echo "the file dialog did not appear" >&2; exit 1; }
  xdotool windowfocus --sync "$dialog"
  xdotool type --delay 10 "$3"
  sleep 0.3
  # The first Enter may only take the name box's completion; the next one opens the file.
  for _ in 1 2 3; do
    xdotool key Return
    sleep 0.7
    xdotool search --onlyvisible --name "^Открыть$" >/dev/null 2>&1 || break
  done
}

choose 353 57 "$work/demo/data.db"     # "..." beside the database path
choose 737 57 "$work/demo/pack.txt"    # "..." beside the pack path
click 33 117               # the track bar's slider, then three steps to the right
xdotool key --window "$window" Right Right Right
sleep 0.3
if [ -n "$trial_run" ]; then
  click 40 158             # "Пробный запуск (ничего не записывать)"
fi
click 678 552              # "Объединить данные" ("Пробный запуск" when armed)
# The merge ends with a box of its figures; OK closes it.
box=$(timeout 30 xdotool search --sync --onlyvisible --name "^Information$" | head -n 1)
[ -n "$box" ] || { echo "the closing box did not appear" >&2; exit 1; }
xdotool windowfocus --sync "$box" key Return
sleep 1
mkdir -p docs
import -window "$window" "$picture"
echo "$picture"
