#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build/fuzz and runs each for a bounded
# time, all at once. Fails when a target finds an input that crashes it,
# leaks, trips a sanitizer or breaks an invariant of its result; the input is
# kept in build/fuzz/findings/.
#
#   scripts/fuzz.sh                 every target of fuzz/targets.txt, 60 seconds each
#   FUZZ_SECONDS=3600 scripts/fuzz.sh
#   scripts/fuzz.sh DoEval DoSmooth only these targets
#
# The committed seeds (fuzz/corpus/<target>/) are read, never written: each
# run grows a corpus of its own under build/fuzz/corpus/. All targets
# together may hold about FUZZ_MEMORY_MB (16000 by default): each gets an
# equal share as its -rss_limit_mb, at most 2048.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
jobs="${FUZZ_BUILD_JOBS:-$(nproc)}"
targets=("$@")
[ ${#targets[@]} -eq 0 ] && mapfile -t targets < <(grep -E '^[A-Za-z0-9]+$' fuzz/targets.txt)
memory="${FUZZ_MEMORY_MB:-16000}"
rss=$((memory / ${#targets[@]}))
[ "$rss" -gt 2048 ] && rss=2048
# AddressSanitizer holds up to 256 MB of freed memory back by default, which
# counts against the share: one evaluation at the resampling limit (a few
# hundred MB under the sanitizer) would then end as a false out-of-memory.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=32"

dir=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREL_FUZZ=ON -DTREL_SANITIZE=ON
cmake --build "$dir" -j"$jobs" --target fuzz_targets
mkdir -p "$dir/findings"

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$dir/corpus/$t"
  (
    cd "$dir/corpus"
    timeout $((seconds + 300)) "../fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=60 -rss_limit_mb="$rss" \
      -print_final_stats=1 -artifact_prefix="../findings/$t-" "$t" "../../../fuzz/corpus/$t" \
      > "../findings/$t.log" 2>&1
  ) &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    echo "== fuzz $t: $(grep -E '^Done' "$dir/findings/$t.log" | tail -1)"
  else
    echo "== fuzz $t: FINDING (see $dir/findings/$t.log)"
    tail -40 "$dir/findings/$t.log"
    status=1
  fi
done
exit $status
