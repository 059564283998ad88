#!/usr/bin/env bash
# Sets up, builds and runs every test suite (under AddressSanitizer and UndefinedBehaviorSanitizer),
# then the fuzz targets, then the benchmarks in an optimised build. Compiler warnings fail every build.
# Two builds: gcc Release (the benchmarks) and clang Debug with the sanitizers (the suites and the fuzz
# targets). A test group that fails runs once more after the others: one that passes then is named in a
# "flaky: <group>" line, again at the end of the run; one that fails twice fails the run.
#   scripts/test.sh           everything, as CI runs it
#   scripts/test.sh --quick   the sanitizer build and the suites only, for a developer between changes
# Its builds are its own (build/test and build/bench): scripts/run.sh builds the demo in build/release, so the two
# never compile over each other and the demo can run while the tests build. BRELLISK_BUILD_JOBS compiles that many
# sources at once, for a machine short of memory (the two builds then take turns); all the cores unless set.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
case "${1:-}" in
  --quick) quick=1 ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--quick]" >&2; exit 2 ;;
esac

source scripts/build-jobs.sh
bash scripts/setup.sh

jobs=$(nproc)
# Each phase says how long it took, so the slow ones show in the log.
phase_start=$SECONDS
phase() { echo "== phase $1: $((SECONDS - phase_start)) s"; phase_start=$SECONDS; }
phase setup

# Two builds, each compiling every library once: gcc Release for the benchmarks (and gcc's warnings), and
# one clang build with AddressSanitizer and UndefinedBehaviorSanitizer that runs the suites and gives the
# fuzz targets (libFuzzer's coverage on the libraries; only the fuzz targets link libFuzzer's main).
# They build side by side, the Release build at a lower priority: the suites and the fuzz targets wait only
# for the sanitizer build, and the Release build takes the cores they leave (in practice it gets little until
# they end). The benchmarks run last, when nothing else runs.
run_start=$SECONDS
release_pid=
start_release_build() {
  [ "$quick" = 0 ] || return 0
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELLISK_TESTS=OFF -DBRELLISK_BENCH=ON \
    -DBRELLISK_WERROR=ON >/dev/null
  # A process group of its own, so that a failure elsewhere stops the whole build.
  set -m
  (
    set -o pipefail
    nice -n 10 cmake --build build/bench -j "$build_jobs" 2>&1 | sed -u 's/^/[release] /'
    echo "== release build, beside the other phases: done $((SECONDS - run_start)) s after it started"
  ) &
  release_pid=$!
  set +m
}
stop_release() { [ -z "$release_pid" ] || kill -- "-$release_pid" 2>/dev/null || true; }
trap stop_release EXIT

# With BRELLISK_BUILD_JOBS set, no more than that many compilers run at once: the Release build starts once the
# sanitizer build is done (beside the suites, which compile nothing).
[ -n "${BRELLISK_BUILD_JOBS:-}" ] || start_release_build
CC=clang-14 CXX=clang++-14 cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRELLISK_SANITIZE=ON \
  -DBRELLISK_FUZZ=ON -DBRELLISK_TESTS=ON -DBRELLISK_BENCH=OFF -DBRELLISK_WERROR=ON >/dev/null
cmake --build build/test -j "$build_jobs"
[ -z "${BRELLISK_BUILD_JOBS:-}" ] || start_release_build
phase "sanitizer build"

# The window suites (tests_render's *OnDisplay* tests, which open real SDL windows and start the app) run
# under xvfb-run as a ctest entry of their own, render.OnDisplay.xvfb; without xvfb-run they would be skipped.
command -v xvfb-run >/dev/null || { echo "test.sh: xvfb-run is missing (scripts/setup.sh installs it)" >&2; exit 1; }
# A quarter of AddressSanitizer's default quarantine of freed memory: a use of memory freed a while ago is still
# caught, and the suites fault in far fewer fresh pages (13 % less time with eight groups at once).
suites_asan=${ASAN_OPTIONS:-quarantine_size_mb=64}
# A group that fails runs once more, after the others: one that passes then is named flaky in the summaries
# (the run goes on, and the flake stays in sight), one that fails again fails the run.
failed_log=build/test/Testing/Temporary/LastTestsFailed.log
rm -f "$failed_log"
flaky=()
suites_status=0
ASAN_OPTIONS=$suites_asan ctest --test-dir build/test --output-on-failure -j "$jobs" || suites_status=$?
if [ "$suites_status" != 0 ]; then
  # ctest failed without naming a group (none found, say): nothing to run again.
  [ -s "$failed_log" ] || exit "$suites_status"
  mapfile -t failed_once < <(sed 's/^[0-9]*://' "$failed_log")
  echo "== running the ${#failed_once[@]} failed groups once more"
  rerun_status=0
  ASAN_OPTIONS=$suites_asan ctest --test-dir build/test --output-on-failure -j "$jobs" --rerun-failed \
    || rerun_status=$?
  # ctest rewrites its list of failed groups only when one fails.
  failed_twice=()
  [ "$rerun_status" = 0 ] || mapfile -t failed_twice < <(sed 's/^[0-9]*://' "$failed_log")
  echo "== suites: groups that failed"
  for group in "${failed_once[@]}"; do
    case " ${failed_twice[*]} " in
      *" $group "*) echo "failed twice: $group" ;;
      *) echo "flaky: $group"; flaky+=("$group") ;;
    esac
  done
  if [ "$rerun_status" != 0 ]; then
    echo "test.sh: groups failed twice: ${failed_twice[*]:-(ctest named none)}" >&2
    exit "$rerun_status"
  fi
fi
phase suites

[ "$quick" = 1 ] && exit 0
# Every fuzz target for a few seconds from its seed corpus, one per core at a time.
bash fuzz/run.sh build/test "${BRELLISK_FUZZ_SECONDS:-}"
phase fuzz

wait "$release_pid"
release_pid=
phase "rest of the release build"

if [ "${BRELLISK_SKIP_BENCH:-0}" != "1" ]; then
  # The idle figure is the processor time the app itself uses over seconds in which nothing happens, taken in a
  # real window on a private X server: it waits most of its 13 s and the others' load does not change what it
  # uses, so it runs beside them and its report follows theirs.
  idle_log=build/bench/bench_idle.log
  idle_pid=
  if [ -x build/bench/bench_idle ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" build/bench/bench_idle --benchmark_color=false \
      >"$idle_log" 2>&1 &
    idle_pid=$!
  fi
  # A benchmark that cannot take its figure (the program it starts crashed, say) says so and goes on; the run
  # fails once every benchmark has printed its figures.
  failed_benches=()
  for bench in build/bench/bench_*; do
    [ -x "$bench" ] || continue
    case "$(basename "$bench")" in bench_idle | bench_session_memory | bench_root_return) continue ;; esac
    echo "== $(basename "$bench")"
    bench_start=$SECONDS
    bench_log="build/bench/$(basename "$bench").log"
    "$bench" --benchmark_min_time=0.1 --benchmark_color=false 2>&1 | tee "$bench_log"
    if grep -q "ERROR OCCURRED" "$bench_log"; then
      failed_benches+=("$(basename "$bench")")
    fi
    echo "== $(basename "$bench"): $((SECONDS - bench_start)) s"
  done
  # The return to a tab's root and the session's memory are taken in a real window too, after the others: they
  # drive the app through its screens.
  for bench in bench_root_return bench_session_memory; do
    [ -x "build/bench/$bench" ] || continue
    echo "== $bench"
    bench_start=$SECONDS
    bench_log="build/bench/$bench.log"
    window_status=0
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "build/bench/$bench" --benchmark_color=false \
      >"$bench_log" 2>&1 || window_status=$?
    cat "$bench_log"
    if [ "$window_status" != 0 ] || grep -q "ERROR OCCURRED" "$bench_log"; then
      failed_benches+=("$bench")
    fi
    echo "== $bench: $((SECONDS - bench_start)) s"
  done
  if [ -n "$idle_pid" ]; then
    echo "== bench_idle (ran beside the others)"
    idle_status=0
    wait "$idle_pid" || idle_status=$?
    cat "$idle_log"
    [ "$idle_status" = 0 ] || { echo "bench_idle failed ($idle_status)" >&2; exit "$idle_status"; }
  fi
  if [ ${#failed_benches[@]} -gt 0 ]; then
    echo "benchmarks that could not take a figure: ${failed_benches[*]}" >&2
    exit 1
  fi
  phase benchmarks
fi
for group in "${flaky[@]}"; do echo "flaky: $group"; done
echo "== whole run: $SECONDS s"
