#!/usr/bin/env bash
# Sets up what is missing, builds the converter and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF >/dev/null
cmake --build build
exec build/app/Corvane "$@"
