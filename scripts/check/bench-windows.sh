#!/usr/bin/env bash
# The command on Windows measured, not guessed: on a generated case of PERSONS persons
# (pu3merge-demo FOLDER PERSONS: a draft pack of that many and a pack file of them, 20 of it new),
# keeping three months, in alternating runs on fresh copies of the database, it times
#  - the Linux command (its log to a file),
#  - the Windows command under Wine with its log to a file, and with --json (the log then on the
#    error stream, to a file),
#  - the Windows window under Wine on Xvfb: from the click on «Объединить данные» to the box of
#    the merge's figures,
# and prints each run and the medians side by side. A benchmark: it prints figures and fails only
# when something does not run; the test command does not run it.
# Usage: scripts/check/bench-windows.sh [PERSONS [RUNS [WINDOWS_BUILD_DIR]]]   (20000, 5 and
# build-windows; the Linux build in build)
. "$(dirname "$0")/../lib.sh"
cd "$root"
persons=${1:-20000}
runs=${2:-5}
set_windows_build "${3:-}"
linux=$root/build
install_missing wine64 locales xvfb xauth x11-utils openbox xdotool
build_targets "$linux" pu3merge-cli pu3merge-demo

qt=$(sed -n 's/^Qt6_DIR:PATH=\(.*\)\/lib\/cmake\/Qt6$/\1/p' "$build/CMakeCache.txt")
sqlite_lib=$(sed -n 's/^SQLite3_LIBRARY:FILEPATH=//p' "$build/CMakeCache.txt")
set_up_wine_session /tmp/pu3merge-bench.XXXXXX
set_up_display --window-manager
make_wine_prefix
winpath() { echo "Z:${1//\//\\}"; }
WINEPATH=$(for dir in "$qt/bin" "$(dirname "$(dirname "$sqlite_lib")")/bin" \
             "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")" \
             "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")"; do
             printf '%s;' "$(winpath "$dir")"
           done)
export WINEPATH
cd "$work"

"$linux/demo/pu3merge-demo" "$work/case" "$persons" >/dev/null
cli=$build/cli/pu3merge-cli.exe
gui=$build/gui/pu3merge.exe
seconds() { LC_ALL=C awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", b - a}'; }
now() { date +%s.%N; }
fresh() { cp "$work/case/data.db" "$work/run/data.db"; rm -f "$work"/run/*.bak; }
mkdir -p "$work/run"
cp "$work/case/pack.txt" "$work/run/"
db=$(winpath "$work/run/data.db")
pack=$(winpath "$work/run/pack.txt")

# The window merges once it is on the display with its files chosen: the time is the user's
# wait, from the click to the box of the figures.
window_merge() {
  controls=$work/controls.txt
  rm -f "$controls"
  PU3MERGE_CONTROL_PLACES=$(winpath "$controls") wine "$gui" >/dev/null 2>&1 &
  app_pid=$!
  set_window 60 "^Объединение пачек ПУ-3$"
  sleep 2
  wine_choose_file chooseDatabaseButton "$db"
  wine_choose_file choosePackButton "$pack"
  click keepMonthsSlider.handle
  xdotool key --window "$window" Right Right Right
  sleep 0.5
  local place
  place=$(awk '$1 == "mergeButton" {print int($2 + $4 / 2), int($3 + $5 / 2)}' "$controls")
  local start
  start=$(now)
  # shellcheck disable=SC2086
  xdotool mousemove --window "$window" $place click 1
  wait_for_window 600 "^Information$" >/dev/null || fail "the window's merge did not end"
  seconds "$start" "$(now)"
  # Wine's programs all end, the window with its box open: the next run starts anew.
  wineserver -k 2>/dev/null || true
  app_pid=
}

declare -a linux_t file_t json_t window_t
for run in $(seq "$runs"); do
  fresh
  start=$(now)
  "$linux/cli/pu3merge-cli" --db "$work/run/data.db" --pack "$work/run/pack.txt" --keep-months 3 \
    --yes --confirm-name no >"$work/linux.log" 2>&1 || fail "the Linux command failed"
  linux_t+=("$(seconds "$start" "$(now)")")
  fresh
  start=$(now)
  wine "$cli" --db "$db" --pack "$pack" --keep-months 3 --yes --confirm-name no \
    >"$work/file.log" 2>"$work/file.err" </dev/null || fail "the Windows command failed: $(cat "$work/file.err")"
  file_t+=("$(seconds "$start" "$(now)")")
  fresh
  start=$(now)
  wine "$cli" --db "$db" --pack "$pack" --keep-months 3 --yes --confirm-name no --json \
    >"$work/json.out" 2>"$work/json.log" </dev/null || fail "the Windows command with --json failed"
  json_t+=("$(seconds "$start" "$(now)")")
  fresh
  window_t+=("$(window_merge)")
  echo "run $run: Linux command ${linux_t[-1]} s; under Wine: command, log to a file ${file_t[-1]} s," \
    "with --json ${json_t[-1]} s; window ${window_t[-1]} s"
done
median() { printf '%s\n' "$@" | LC_ALL=C sort -g | LC_ALL=C awk '{v[NR] = $1} END {print v[int(NR / 2) + 1]}'; }
m_linux=$(median "${linux_t[@]}")
m_file=$(median "${file_t[@]}")
m_json=$(median "${json_t[@]}")
m_window=$(median "${window_t[@]}")
ratio() { LC_ALL=C awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }
echo "$persons persons, keep 3, medians of $runs runs:"
printf '  %-40s %8s s\n' "Linux command, log to a file" "$m_linux" \
  "Wine command, log to a file" "$m_file" "Wine command, --json (log on stderr)" "$m_json" \
  "Wine window, click to the figures' box" "$m_window"
echo "  Wine command against the Wine window: log to a file $(ratio "$m_file" "$m_window") x," \
  "--json $(ratio "$m_json" "$m_window") x"
