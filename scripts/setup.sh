#!/usr/bin/env bash
# Installs what the build needs (Debian 12, as root) when it is missing, then configures and
# builds into build/ (or the folder given as $1, with extra CMake options after it). Extra
# packages may be named in PU3_EXTRA_PACKAGES, and the targets to build in PU3_BUILD_TARGETS
# (all when it is empty).
. "$(dirname "$0")/lib.sh"
cd "$root"

install_missing cmake ninja-build g++ qt6-base-dev libsqlite3-dev libxlsxwriter-dev zlib1g-dev \
  qt6-translations-l10n \
  ${PU3_EXTRA_PACKAGES:-}

build=${1:-build}
shift || true
cmake -S . -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" ${PU3_BUILD_TARGETS:+--target $PU3_BUILD_TARGETS}
