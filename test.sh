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
export GTK_OVERLAY_SCROLLING=0
jobs=$(nproc)
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build-test --output-on-failure -j "$jobs" "$@"
fi
exec ctest --test-dir build-test --output-on-failure -j "$jobs" "$@"
