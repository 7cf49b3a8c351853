#!/usr/bin/env bash
# Checks the layout of the sources; builds everything and runs every test; runs clang-tidy over
# every source and the project's headers; runs the tests once more under AddressSanitizer and
# UndefinedBehaviorSanitizer; builds for Windows and tries that build under Wine (or, without a Qt
# for MinGW at hand, compiles the Windows code paths syntax-only); runs each fuzz target for 30
# seconds under both sanitizers; builds the Debian package and tries it as a user would.
# PU3_SKIP_TIDY=1, PU3_SKIP_SANITIZERS=1, PU3_SKIP_WINDOWS=1, PU3_SKIP_FUZZ=1 and PU3_SKIP_DEB=1
# leave a step out.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen

# A source laid out otherwise than .clang-format says fails the run before anything is built.
scripts/format.sh --check
# Its builds, the Windows one too, fail on a compiler warning (PU3_WERROR).
scripts/setup.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPU3_WERROR=ON
ctest --test-dir build --output-on-failure

# The static analysis of .clang-tidy over the same build's compile commands: a finding fails the
# run (about half a minute on many cores, a few minutes on two).
if [ "${PU3_SKIP_TIDY:-}" != 1 ]; then
  scripts/check/tidy.sh build
fi

# The Debian package: built, checked by lintian, installed, used and removed again.
if [ "${PU3_SKIP_DEB:-}" != 1 ]; then
  scripts/check/test-deb.sh
fi

if [ "${PU3_SKIP_SANITIZERS:-}" != 1 ]; then
  scripts/setup.sh build-sanitize -DCMAKE_BUILD_TYPE=Debug -DPU3_SANITIZE=ON -DPU3_WERROR=ON
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure
fi

if [ "${PU3_SKIP_WINDOWS:-}" != 1 ]; then
  # The Windows build, tried under Wine, when a Qt for MinGW is at hand (its cache, or the
  # shared toolchains beside the tree); otherwise the syntax check of the Windows code paths.
  if scripts/package/build-windows.sh --qt-at-hand; then
    PU3_WERROR=ON scripts/package/build-windows.sh
    scripts/check/test-windows.sh
  else
    echo "Windows: no Qt for MinGW at hand, only the syntax check runs; scripts/package/build-windows.sh builds one from Debian's source (about 45 minutes), scripts/check/test-windows.sh then tries the build under Wine"
    scripts/check/check-windows.sh
  fi
fi

if [ "${PU3_SKIP_FUZZ:-}" != 1 ]; then
  scripts/check/fuzz.sh 30
fi
