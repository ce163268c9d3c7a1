#!/usr/bin/env bash
# Builds and runs every test twice: plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer; then the concurrency test under
# ThreadSanitizer, and every fuzz target for about a minute (scripts/fuzz.sh).
# Fails when any build, test or fuzz target fails.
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

# ThreadSanitizer: only the concurrency test (every export from 8 threads,
# settings changed during calculations); any report fails it.
dir=build/tsan
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREL_TSAN=ON
cmake --build "$dir" -j"$jobs" --target concurrency_tests
echo "== tests: tsan"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "$dir/tests/concurrency_tests" || status=1

# Fuzzing: every fuzz target for about a minute, all at once (clang).
echo "== fuzz"
FUZZ_SECONDS="${FUZZ_SECONDS:-60}" scripts/fuzz.sh || status=1
exit $status
