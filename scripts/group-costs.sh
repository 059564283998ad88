#!/usr/bin/env bash
# Writes tests/group-costs.txt from the test times of the last ctest run of a build (default build/test):
# the groups that took two seconds or more, longest first. ctest starts those first in a fresh build.
#   scripts/group-costs.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
data=${1:-build/test}/Testing/Temporary/CTestCostData.txt
[ -f "$data" ] || { echo "group-costs: $data is missing (run ctest in that build first)" >&2; exit 1; }
{
  echo "# Seconds each long test group took in a sanitizer build (scripts/group-costs.sh writes this file)."
  awk '$0 == "---" { exit } NF == 3 && $3 >= 2 { printf "%s %.1f\n", $1, $3 }' "$data" | sort -k2,2 -rn
} > tests/group-costs.txt
echo "group-costs: $(grep -vc '^#' tests/group-costs.txt) groups in tests/group-costs.txt"
