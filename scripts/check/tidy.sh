#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every C++ source of the build (installs
# clang-tidy when missing, configures build/ when it has no compile commands) and fails on any
# finding. It takes about six minutes on two cores, so the test command leaves it out; run it
# before a change lands (CONTRIBUTING.md).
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
