#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz and runs each for a bounded time, starting from its seed corpus in fuzz/corpus/.
# FUZZ_SECONDS sets the time per target (default 12). Inputs found to be new are kept in
# build-fuzz/corpus/<target>/ for the next run; a failing input is written to
# build-fuzz/artifacts/ and ends the script with an error.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

seconds="${FUZZ_SECONDS:-12}"
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ_FUZZ=ON >/dev/null
cmake --build "$build" -j2

# The preset target writes a file for every input; memory-backed storage keeps the disk from
# setting its pace.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

mkdir -p "$build/artifacts" "$build/logs"
summary=()
failed=0
while read -r target; do
  [ -n "$target" ] || continue
  mkdir -p "$build/corpus/$target"
  log="$build/logs/$target.log"
  status=0
  "$build/fuzz/$target" "$build/corpus/$target" "fuzz/corpus/$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -ne 0 ]; then
    failed=1
    summary+=("$(printf '%-24s FAILED (see %s)' "$target" "$log")")
    tail -n 40 "$log" >&2
  else
    summary+=("$(printf '%-24s %12s executions' "$target" "${runs:-?}")")
  fi
done <"$build/fuzz/targets.txt"

printf '%s\n' "${summary[@]}"
exit "$failed"
