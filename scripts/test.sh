#!/usr/bin/env bash
# Sets up, builds and runs every test suite (under AddressSanitizer and UndefinedBehaviorSanitizer),
# then the benchmarks in an optimised build.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELLISK_TESTS=OFF -DBRELLISK_BENCH=ON >/dev/null
cmake --build build/release -j "$jobs"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRELLISK_SANITIZE=ON -DBRELLISK_BENCH=OFF >/dev/null
cmake --build build/test -j "$jobs"

if [ "${BRELLISK_SKIP_BENCH:-0}" != "1" ]; then
  for bench in build/release/bench_*; do
    [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    "$bench" --benchmark_min_time=0.2 --benchmark_color=false
  done
fi

ctest --test-dir build/test --output-on-failure -j "$jobs"
