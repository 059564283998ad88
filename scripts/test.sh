#!/usr/bin/env bash
# Sets up, builds and runs every test suite (under AddressSanitizer and UndefinedBehaviorSanitizer),
# then the benchmarks in an optimised build, then the fuzz targets in a clang build. Compiler warnings fail
# every build. Three builds: gcc Release (the benchmarks), gcc Debug with the sanitizers (the suites) and one
# clang build of the libraries, the programs and the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
# Each phase says how long it took, so the slow ones show in the log.
phase_start=$SECONDS
phase() { echo "== phase $1: $((SECONDS - phase_start)) s"; phase_start=$SECONDS; }
phase setup

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELLISK_TESTS=OFF -DBRELLISK_BENCH=ON \
  -DBRELLISK_WERROR=ON >/dev/null
cmake --build build/release -j "$jobs"
phase "release build"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRELLISK_SANITIZE=ON -DBRELLISK_BENCH=OFF \
  -DBRELLISK_WERROR=ON >/dev/null
cmake --build build/test -j "$jobs"
phase "sanitizer build"
# The libraries and programs must also build with clang. One clang build does that and gives the fuzz
# targets: every library is compiled once, with libFuzzer's coverage and the sanitizers, and only the fuzz
# targets run. The suites and benchmarks are left to the two gcc builds, which take most of the time.
CC=clang-14 CXX=clang++-14 cmake -S . -B build/clang -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRELLISK_FUZZ=ON \
  -DBRELLISK_TESTS=OFF -DBRELLISK_BENCH=OFF -DBRELLISK_WERROR=ON >/dev/null
cmake --build build/clang -j "$jobs"
phase "clang build"

if [ "${BRELLISK_SKIP_BENCH:-0}" != "1" ]; then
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

# Every fuzz target for a while from its seed corpus, one per core at a time, in about a minute in all.
bash fuzz/run.sh build/clang "${BRELLISK_FUZZ_SECONDS:-}"
phase fuzz
