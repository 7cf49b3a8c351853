#!/usr/bin/env bash
# Lays out every C++ source of the tree by .clang-format (installs clang-format when missing).
# With --check it changes nothing and fails when a file would change.
. "$(dirname "$0")/lib.sh"
cd "$root"
install_missing clang-format
mapfile -t files < <(git ls-files -co --exclude-standard '*.cpp' '*.h')
if [ "${1:-}" = --check ]; then
  clang-format --dry-run --Werror "${files[@]}"
else
  clang-format -i "${files[@]}"
fi
