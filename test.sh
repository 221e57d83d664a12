#!/usr/bin/env bash
# Sets up what is missing, builds everything with the sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh --tests
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TESTS=ON -DCORVANE_SANITIZE=ON >/dev/null
cmake --build build-test
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Each GUI test case starts an X server of its own (tests/support/with_display.sh).
jobs=$(nproc)
exec ctest --test-dir build-test --output-on-failure -j "$jobs" "$@"
