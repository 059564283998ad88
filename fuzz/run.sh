#!/usr/bin/env bash
# Runs every fuzz target of a build for a while, each from a copy of its seed corpus, as many at once as
# there are cores.
#   fuzz/run.sh <build dir> [seconds per target] [target...]
# FUZZ_JOBS sets how many run at once (default: the cores this process may use). Without a time, each target
# gets an equal share of a 20-second phase (FUZZ_BUDGET seconds), less about a second that starting and
# stopping a target takes, 2 to 15 seconds.
# Fails when a target crashes, leaks, hangs or trips a sanitizer; the input that did it is kept in
# <build dir>/fuzz-artifacts/ and the target's output is printed.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:?usage: fuzz/run.sh <build dir> [seconds] [target...]}
seconds=${2:-}
shift $(( $# < 2 ? $# : 2 ))
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  for corpus in fuzz/corpus/*/; do
    targets+=("$(basename "$corpus")")
  done
fi
jobs=${FUZZ_JOBS:-$(nproc)}
if [ -z "$seconds" ]; then
  rounds=$(( (${#targets[@]} + jobs - 1) / jobs ))
  seconds=$(( ${FUZZ_BUDGET:-20} / rounds - 1 ))
  seconds=$(( seconds < 2 ? 2 : seconds > 15 ? 15 : seconds ))
fi

for target in "${targets[@]}"; do
  if [ ! -x "$build/$target" ]; then
    echo "fuzz: $build/$target is missing (configure with -DBRELLISK_FUZZ=ON)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/fuzz-artifacts"

declare -A names=()
failed=0

# Reports one finished target; its status is the exit status of the wait that reaped it.
report() {
  local target=$1 status=$2
  if [ "$status" -eq 0 ]; then
    runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" | grep -o '[0-9]*$' || true)
    echo "fuzz: $target ok, ${runs:-?} inputs in ${seconds}s"
  else
    failed=1
    echo "fuzz: $target FAILED" >&2
    cat "$work/$target.log" >&2
  fi
}

# Waits for any running target and reports it.
reap() {
  local pid status=0
  wait -n -p pid || status=$?
  report "${names[$pid]}" "$status"
  unset "names[$pid]"
}

for target in "${targets[@]}"; do
  while [ "${#names[@]}" -ge "$jobs" ]; do
    reap
  done
  mkdir -p "$work/$target"
  cp -r "fuzz/corpus/$target/." "$work/$target/"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
    "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts/$target-" "$work/$target" >"$work/$target.log" 2>&1 &
  names[$!]=$target
done
while [ "${#names[@]}" -gt 0 ]; do
  reap
done
exit "$failed"
