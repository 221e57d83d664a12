#!/usr/bin/env bash
# Many files and a quick start: adds 1,000 and 10,000 files to the real main window through the
# per-user socket and through a drop, and times the window's start-up beside a bare GTK window.
#
#   bench/add_bench.sh [BUILD_DIR] [--probes]
#
# Without BUILD_DIR it builds an optimised, sanitizer-free tree in build-bench/. With --probes the
# 10,000-file drop also waits until every probe has stored its result (minutes).
#
# Each case is a process of its own under an X server of its own (Xvfb), so memory figures do not
# carry over. For each add it prints the time until the last row is in the list, the worst time the
# event loop took to answer a posted call during the add (how long the window did not answer), the
# resident memory after the add (and before it), and for the drops the time until every probe is
# done, with the processor time per file of the encoders and of the window, and the cores they kept busy. Socket adds send one message per path over a connection each, as other programs do; a drop
# hands every path to the window's drop target at once, as a drag from a file manager does.
# After the socket adds every row is selected and deleted with the Delete command: the time it
# takes and the worst reply meanwhile (goal: under 0.5 s for 10,000 rows).
# Start-up is the median time from starting the process until its first window maps, the program
# and a bare GTK window taking turns.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-bench
probes=""
for arg in "$@"; do
    case "$arg" in
    --probes) probes="--probes" ;;
    *) build="$arg"; given=1 ;;
    esac
done
if [ -z "${given:-}" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_SANITIZE=OFF -DCORVANE_TESTS=OFF >/dev/null
fi
cmake -S . -B "$build" -DCORVANE_BENCH=ON >/dev/null
cmake --build "$build" --target Corvane zarvocore preview_player corvane_data corvane_add_bench \
    corvane_start_bench corvane_bare_window corvane_make_clip >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of the application folder, so the settings the window writes stay in the run's folder.
cp -r "$build/app" "$work/app"
app="$work/app"
"$build/tests/corvane_make_clip" "$work/clip.mp4" --size 160x120 --fps 25 --seconds 1

run_display() { tests/support/with_display.sh "$@"; }

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
for count in 1000 10000; do
    for mode in socket drop; do
        extra=""
        if [ "$mode" = drop ] && { [ "$count" = 1000 ] || [ -n "$probes" ]; }; then extra="--probes"; fi
        # The rows added through the socket (not probed) are then deleted all at once.
        if [ "$mode" = socket ]; then extra="--delete"; fi
        run_display "$build/bench/corvane_add_bench" "$app" "$work" "$mode" "$count" $extra 2>"$work/stderr.log" ||
            { echo "$mode $count failed:"; tail -5 "$work/stderr.log"; }
    done
done

# Start-up: a settings folder and runtime folder of its own, so nothing of the user's is touched.
home="$work/home"
runtime="$work/runtime"
mkdir -p "$home" "$runtime"
chmod 700 "$runtime"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$runtime" \
    run_display "$build/bench/corvane_start_bench" 7 "$app/Corvane" -- "$build/bench/corvane_bare_window"
