#!/usr/bin/env bash
# Prints the version of the build: the number of the first "## " heading of CHANGELOG.md, which
# CMake takes too (see CMakeLists.txt).
set -euo pipefail
sed -n 's/^## \([0-9][0-9.]*\) .*/\1/p' "$(dirname "$0")/../CHANGELOG.md" | head -n 1
