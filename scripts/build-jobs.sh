# Sourced by scripts/run.sh and scripts/test.sh, before anything else runs: BRELLISK_BUILD_JOBS compiles that many
# sources at once, for a machine short of memory; unset or empty, every core. build_jobs holds the number. Anything
# but a whole number from 1 up ends the script that sourced this, saying so.
build_jobs=${BRELLISK_BUILD_JOBS:-$(nproc)}
case "$build_jobs" in
  *[!0-9]* | 0*)
    echo "$(basename "$0"): BRELLISK_BUILD_JOBS must be a number of compilers, not '$build_jobs'" >&2
    exit 2
    ;;
esac
