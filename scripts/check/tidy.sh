#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every C++ source of the build and the
# project's headers they include (installs clang-tidy when missing, configures build/ when it has
# no compile commands) and fails on any finding. The test command runs it after the tests; it
# takes about half a minute on many cores, about six minutes on two.
. "$(dirname "$0")/../lib.sh"
cd "$root"
install_missing clang-tidy
build=${1:-build}
[ -f "$build/compile_commands.json" ] || scripts/setup.sh "$build"
# The sources of the tree, not the generated ones (moc, resources).
mapfile -t files < <(git ls-files '*.cpp' | grep -v '^tests/fuzz/')
started=$(date +%s)
if ! run-clang-tidy -p "$build" -j "$(nproc)" -quiet "${files[@]/#/$root/}" >"$build/tidy.log" 2>&1 ||
   grep -qE '(warning|error):' "$build/tidy.log"; then
  grep -E '(warning|error):' -A3 "$build/tidy.log" | sed 's/\x1b\[[0-9;]*m//g' >&2
  fail "clang-tidy found what .clang-tidy forbids (all of it in $build/tidy.log)"
fi
echo "clang-tidy: ${#files[@]} sources clean in $(($(date +%s) - started)) s"
