#!/usr/bin/env bash
# scripts/fuzz.sh [SECONDS] [TARGET...]: builds the fuzz targets with clang and
# libFuzzer (AddressSanitizer and UndefinedBehaviorSanitizer) into build/fuzzing,
# then runs each target for SECONDS (default 60); without TARGET, all of them.
# FUZZ_JOBS targets run at a time (default: the number of cores); an input that
# takes longer than FUZZ_UNIT_TIMEOUT seconds (default 60) counts as a hang.
#
# Each target starts from its seeds in fuzz/corpus/TARGET and keeps what it
# finds in build/fuzzing/corpus/TARGET for the next run. An input that crashes a
# target or breaks its property is kept in build/fuzzing/artifacts/TARGET; copy it
# into fuzz/regressions/TARGET/ so the test suite replays it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
seconds="${1:-60}"
[ $# -gt 0 ] && shift
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "scripts/fuzz.sh: SECONDS must be a number" >&2; exit 2; }
jobs="${FUZZ_JOBS:-$(nproc)}"
dir=build/fuzzing

scripts/deps.sh --fuzz
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVESTARO_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)" --target fuzz_all

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for seeds in fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done
fi

run_one() {
  local name="$1" exe="$dir/fuzz/fuzz_$1"
  [ -x "$exe" ] || { echo "$name: no such fuzz target" >&2; return 2; }
  mkdir -p "$dir/corpus/$name" "$dir/artifacts/$name" "$dir/logs"
  local log="$dir/logs/$name.log" status=0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$exe" -max_total_time="$seconds" -timeout="${FUZZ_UNIT_TIMEOUT:-60}" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/$name/" "$dir/corpus/$name" "fuzz/corpus/$name" >"$log" 2>&1 || status=$?
  local runs
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  if [ "$status" -eq 0 ]; then
    echo "$name: ${seconds} s, ${runs:-?} inputs, nothing found"
  else
    echo "$name: FAILED after ${runs:-?} inputs (exit $status); log $root/$log" >&2
    grep -m3 -E '^(==[0-9]+==ERROR|SUMMARY|[a-z_]+: )|Test unit written' "$log" >&2 || true
    return 1
  fi
}

failed=0
running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_one "$name" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
