#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs each for SECONDS (30 by default) from its seed corpus
# tests/fuzz/corpus/TARGET. New inputs gather in build-fuzz/corpus/TARGET, findings in
# build-fuzz/findings/. Fails when a target finds anything.
# Usage: scripts/check/fuzz.sh [SECONDS] [TARGET...]   (targets: packread settings merge)
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(packread settings merge)

PU3_EXTRA_PACKAGES="clang libclang-rt-14-dev" \
PU3_BUILD_TARGETS="${targets[*]/#/fuzz_}" \
CC=clang CXX=clang++ \
  scripts/setup.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPU3_FUZZ=ON -DPU3_BUILD_TESTS=OFF

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
mkdir -p build-fuzz/findings
status=0
for target in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  dict=()
  [ -f "tests/fuzz/$target.dict" ] && dict=(-dict="tests/fuzz/$target.dict")
  log=build-fuzz/fuzz_$target.log
  echo "== fuzz_$target: $seconds s"
  if build-fuzz/tests/fuzz/fuzz_"$target" "$corpus" "tests/fuzz/corpus/$target" "${dict[@]}" \
       -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix=build-fuzz/findings/"$target"- >"$log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$log" || true
  else
    status=1
    echo "fuzz_$target found a fault (build-fuzz/findings/, log $log):"
    grep -v -E '^#[0-9]+' "$log" | tail -40
  fi
done
exit "$status"
