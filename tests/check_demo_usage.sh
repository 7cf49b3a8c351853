#!/usr/bin/env bash
# The demo maker answers --help and -h with its usage, refuses anything else that looks like an
# option, and never takes an option for the folder to write into.
set -euo pipefail
demo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

for option in --help -h; do
  "$demo" "$option" | grep -q "Использование: pu3merge-demo ПАПКА"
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

"$demo" out
[ -s out/data.db ] && [ -s out/pack.txt ]
echo "demo usage: ok"
