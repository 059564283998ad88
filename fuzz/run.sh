#!/usr/bin/env bash
# Runs every fuzz target of a build for a while, each from a copy of its seed corpus, all at once.
#   fuzz/run.sh <build dir> [seconds per target] [target...]
# Fails when a target crashes, leaks, hangs or trips a sanitizer; the input that did it is kept in
# <build dir>/fuzz-artifacts/ and the target's output is printed.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:?usage: fuzz/run.sh <build dir> [seconds] [target...]}
seconds=${2:-30}
shift $(( $# < 2 ? $# : 2 ))
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  for corpus in fuzz/corpus/*/; do
    targets+=("$(basename "$corpus")")
  done
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/fuzz-artifacts"

declare -A pids
for target in "${targets[@]}"; do
  binary="$build/$target"
  if [ ! -x "$binary" ]; then
    echo "fuzz: $binary is missing (configure with -DBRELLISK_FUZZ=ON)" >&2
    exit 1
  fi
  mkdir -p "$work/$target"
  cp -r "fuzz/corpus/$target/." "$work/$target/"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
    "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts/$target-" "$work/$target" >"$work/$target.log" 2>&1 &
  pids[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
  if wait "${pids[$target]}"; then
    runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" | grep -o '[0-9]*$' || true)
    echo "fuzz: $target ok, ${runs:-?} inputs in ${seconds}s"
  else
    failed=1
    echo "fuzz: $target FAILED" >&2
    cat "$work/$target.log" >&2
  fi
done
exit "$failed"
