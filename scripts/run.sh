#!/usr/bin/env bash
# Sets up and builds Brellisk, then starts the stand-in operator with its demo data on loopback.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELLISK_TESTS=OFF -DBRELLISK_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)"

port="${BRELLISK_OPERATOR_PORT:-8090}"
exec build/release/brellisk-operator --port "$port" --data server/demo "$@"
