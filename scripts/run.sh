#!/usr/bin/env bash
# The main job on a demo: installs what is missing and builds, writes a demo database of the
# outside program and a demo pack file into build/demo-run/, merges the pack with the headless command
# (the work log goes to the terminal), then opens the window on the same demo where a display
# exists.
. "$(dirname "$0")/lib.sh"
cd "$root"

scripts/setup.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo

demo=$PWD/build/demo-run
# The demo maker writes over nothing: the previous run's demo goes first (its backups and log
# stay).
rm -f "$demo/data.db" "$demo/pack.txt"
make_demo build "$demo"
# The window proposes the database configured for the outside program in dpu.cfg and keeps
# its work log in Quorvine/log.txt under the same application-data folder.
mkdir -p "$demo/Quorvine"
dpu_cfg UTF-8 "$demo/data.db" >"$demo/dpu.cfg"
export APPDATA=$demo

echo "== Объединение демонстрационной пачки: pu3merge-cli --db build/demo-run/data.db --pack build/demo-run/pack.txt --keep-months 3 --confirm-name yes"
status=0
build/cli/pu3merge-cli --db "$demo/data.db" --pack "$demo/pack.txt" --keep-months 3 \
  --confirm-name yes || status=$?
echo "== Код завершения: $status; резервная копия: $(ls "$demo"/*.bak | tail -1)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "== Окно программы: база build/demo-run/data.db предлагается в диалоге кнопки «...»"
  build/gui/pu3merge
fi
exit "$status"
