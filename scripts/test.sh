#!/usr/bin/env bash
# Builds and runs every test twice: plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer. Fails when any build or test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs="$(nproc)"
status=0
for config in plain asan; do
  dir="build/$config"
  san=OFF
  [ "$config" = asan ] && san=ON
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREL_SANITIZE=$san
  cmake --build "$dir" -j"$jobs"
  echo "== tests: $config"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" || status=1
done
exit $status
