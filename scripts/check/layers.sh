#!/usr/bin/env bash
# The layers, lowest first: core < db, pack < merge < check < report < session < gui, cli; db
# and pack stand side by side, neither including the other (the pack file's format needs no
# database). A file includes only its own folder and the folders below it; gui and cli do not
# include each other; demo stands apart and includes none of them. Below gui no Qt Widgets header
# is named (the build adds none there).
set -u
cd "${1:-$(dirname "$0")/../..}" || exit 2

declare -A allowed=(
  [core]="core"
  [db]="core db"
  [pack]="core pack"
  [merge]="core db pack merge"
  [check]="core db pack merge check"
  [report]="core db pack merge check report"
  [session]="core db pack merge check report session"
  [gui]="core db pack merge check report session gui"
  [cli]="core db pack merge check report session cli"
  [demo]="demo"
)
status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS=: read -r file line include; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$include")
    [[ " ${allowed[$folder]} " == *" $target "* ]] && continue
    echo "$file:$line: $folder includes $target: $include"
    status=1
  done < <(grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$folder")
done
if grep -rn -E '#[[:space:]]*include[[:space:]]*<(QtWidgets/|QtWidgets>)' core db pack merge check report session cli demo; then
  echo "a Qt Widgets header below gui"
  status=1
fi
[ "$status" = 0 ] && echo "layers: every include points down"
exit "$status"
