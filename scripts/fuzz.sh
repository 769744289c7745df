#!/usr/bin/env bash
# Runs every fuzz target of the fuzz preset coverage-guided: scripts/fuzz.sh [seconds per target] [jobs]
# (default 60 s, two targets at a time). Each target starts from its seed corpus; the inputs it finds go to
# a scratch corpus in the build folder. An input that crashes, leaks or hangs a target is copied into that
# target's seed corpus, so it is replayed by every later build (commit it with the fix), and the run fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
jobs="${2:-2}"
build=build/fuzz
list="$build/fuzzers.txt"
[ -s "$list" ] || { echo "no fuzz targets listed in $list: build the fuzz preset first" >&2; exit 2; }
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_one() {
  local name="$1" seeds="$2" seconds="$3" build="$4"
  local scratch="$build/fuzz-corpus/$name" artifacts="$build/fuzz-artifacts/$name/"
  mkdir -p "$scratch" "$artifacts"
  if "$build/bin/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$artifacts" "$scratch" "$seeds" >"$build/fuzz-artifacts/$name.log" 2>&1; then
    echo "$name: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-artifacts/$name.log" \
      | grep -o '[0-9]*$') inputs in ${seconds} s, no finding"
    return 0
  fi
  tail -n 40 "$build/fuzz-artifacts/$name.log" >&2
  for artifact in "$artifacts"*; do
    [ -f "$artifact" ] || continue
    cp "$artifact" "$seeds/"
    echo "$name: kept $(basename "$artifact") as a seed in $seeds" >&2
  done
  return 1
}
export -f run_one

status=0
xargs -P "$jobs" -L 1 bash -c 'run_one "$0" "$1" '"$seconds $build" <"$list" || status=1
exit $status
