#!/usr/bin/env bash
# The demo maker answers --help and -h with its usage, refuses anything else that looks like an
# option, and never takes an option for the folder to write into; a number of persons after the
# folder must be one.
set -euo pipefail
demo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

for option in --help -h; do
  "$demo" "$option" | grep -q "Использование: pu3merge-demo ПАПКА \[СОТРУДНИКОВ\]"
done
for bad in --out -x; do
  status=0
  "$demo" "$bad" 2>/dev/null || status=$?
  [ "$status" = 64 ] || { echo "$bad gave status $status, not 64" >&2; exit 1; }
done
status=0
"$demo" 2>/dev/null || status=$?
[ "$status" = 64 ] || { echo "no folder gave status $status, not 64" >&2; exit 1; }
[ -z "$(ls -A)" ] || { echo "an option made a folder: $(ls -A)" >&2; exit 1; }

for bad in "many 3x" "many 5"; do
  status=0
  # shellcheck disable=SC2086
  "$demo" $bad 2>/dev/null || status=$?
  [ "$status" = 64 ] || { echo "'$bad' gave status $status, not 64" >&2; exit 1; }
done

"$demo" out
[ -s out/data.db ] && [ -s out/pack.txt ]
# A folder that holds a database or a pack file already is refused, the file untouched.
for name in data.db pack.txt; do
  mkdir "kept-$name" && echo mine >"kept-$name/$name"
  status=0
  "$demo" "kept-$name" 2>"refused-$name" || status=$?
  [ "$status" = 1 ] || { echo "a folder with $name gave status $status, not 1" >&2; exit 1; }
  grep -q "уже есть файл $name" "refused-$name" || { echo "no reason given for $name" >&2; exit 1; }
  [ "$(cat "kept-$name/$name")" = mine ] && [ "$(ls "kept-$name")" = "$name" ] ||
    { echo "the demo maker wrote into a folder with $name" >&2; exit 1; }
done
"$demo" many 300
[ "$(grep -c '^<' many/pack.txt)" = 300 ]
echo "demo usage: ok"
