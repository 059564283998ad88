#!/usr/bin/env bash
# Sets up, builds and runs every test suite (under AddressSanitizer and UndefinedBehaviorSanitizer),
# then the benchmarks in an optimised build, then the fuzz targets. Compiler warnings fail every build.
# Two builds: gcc Release (the benchmarks) and clang Debug with the sanitizers (the suites and the fuzz
# targets).
#   scripts/test.sh           everything, as CI runs it
#   scripts/test.sh --quick   the sanitizer build and the suites only, for a developer between changes
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac

bash scripts/setup.sh

jobs=$(nproc)
# Each phase says how long it took, so the slow ones show in the log.
phase_start=$SECONDS
phase() { echo "== phase $1: $((SECONDS - phase_start)) s"; phase_start=$SECONDS; }
phase setup

# Two builds, each compiling every library once: gcc Release for the benchmarks (and gcc's warnings), and
# one clang build with AddressSanitizer and UndefinedBehaviorSanitizer that runs the suites and gives the
# fuzz targets (libFuzzer's coverage on the libraries; only the fuzz targets link libFuzzer's main).
if [ "$quick" = 0 ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELLISK_TESTS=OFF -DBRELLISK_BENCH=ON \
    -DBRELLISK_WERROR=ON >/dev/null
  cmake --build build/release -j "$jobs"
  phase "release build"
fi
CC=clang-14 CXX=clang++-14 cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRELLISK_SANITIZE=ON \
  -DBRELLISK_FUZZ=ON -DBRELLISK_TESTS=ON -DBRELLISK_BENCH=OFF -DBRELLISK_WERROR=ON >/dev/null
cmake --build build/test -j "$jobs"
phase "sanitizer build"

if [ "$quick" = 0 ] && [ "${BRELLISK_SKIP_BENCH:-0}" != "1" ]; then
  for bench in build/release/bench_*; do
    [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    runner=()
    # The idle figure is taken in a real window, on a private X server.
    [ "$(basename "$bench")" = bench_idle ] && runner=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
    "${runner[@]}" "$bench" --benchmark_min_time=0.2 --benchmark_color=false
  done
  phase benchmarks
fi

# The window suites (tests_render's *OnDisplay* tests, which open real SDL windows and start the app) run
# under xvfb-run as a ctest entry of their own, render.OnDisplay.xvfb; without xvfb-run they would be skipped.
command -v xvfb-run >/dev/null || { echo "test.sh: xvfb-run is missing (scripts/setup.sh installs it)" >&2; exit 1; }
ctest --test-dir build/test --output-on-failure -j "$jobs"
phase suites

[ "$quick" = 1 ] && exit 0
# Every fuzz target for a while from its seed corpus, all at once.
bash fuzz/run.sh build/test "${BRELLISK_FUZZ_SECONDS:-15}"
phase fuzz
