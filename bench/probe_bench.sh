#!/usr/bin/env bash
# The cost of one probe of a small clip: processor and wall time one at a time, then the rate with
# one probe per core, and the libraries a probe maps. Last, the bounds of a probe of a file it
# cannot read: a 4 GiB file of zeros named .mp3 (a preallocated download, sparse here) must be given
# up as unreadable within 15 s and 512 MiB; and a Matroska file carrying 250 MiB of fonts, which
# must be read within 5 s of processor time and 256 MiB.
#
#   bench/probe_bench.sh [BUILD_DIR] [COUNT]
#
# Without BUILD_DIR it builds an optimised, sanitizer-free tree in build-bench/.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build-bench}"
count="${2:-40}"
if [ -z "${1:-}" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_SANITIZE=OFF -DCORVANE_TESTS=OFF >/dev/null
fi
cmake -S . -B "$build" -DCORVANE_BENCH=ON >/dev/null
cmake --build "$build" --target zarvocore corvane_probe_bench corvane_make_clip >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tests/corvane_make_clip" "$work/clip.mp4" --size 160x120 --fps 25 --seconds 1

encoder="$build/app/zarvocore.exe"
LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" "$encoder" -i "$work/clip.mp4" >/dev/null 2>&1
echo "libraries mapped by a probe: $(cat "$work"/ld.* | grep -c 'file=.*\[0\];  \(needed\|dynamically loaded\)')"
"$build/bench/corvane_probe_bench" "$encoder" "$work/clip.mp4" "$count"
truncate -s 4G "$work/download.mp3"
"$build/tests/corvane_make_clip" "$work/fonts.mkv" --size 160x120 --fps 25 --seconds 1 --attachment-mib 250
"$build/bench/corvane_probe_bench" "$encoder" "$work/fonts.mkv" --large
"$build/bench/corvane_probe_bench" "$encoder" "$work/download.mp3" --bounds
