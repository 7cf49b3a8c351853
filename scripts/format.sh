#!/usr/bin/env bash
# Lays out every C++ source of the tree by .clang-format (installs clang-format when missing).
# With --check it changes nothing: it names the files whose layout differs and fails.
. "$(dirname "$0")/lib.sh"
cd "$root"
install_missing clang-format
mapfile -t files < <(git ls-files -co --exclude-standard '*.cpp' '*.h')
if [ "${1:-}" != --check ]; then
  clang-format -i "${files[@]}"
  exit
fi
differing=$(for file in "${files[@]}"; do
              clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || echo "$file"
            done)
if [ -n "$differing" ]; then
  echo "Laid out otherwise than .clang-format says (bash scripts/format.sh lays them out):" >&2
  sed 's/^/  /' <<<"$differing" >&2
  exit 1
fi
echo "Layout: all ${#files[@]} sources as .clang-format lays them out"
