#!/usr/bin/env bash
# Measures the encoder: converts a generated 60-second 640x480 clip with three profiles and prints
# the speed (seconds of media per second of wall time), the processor time (user + system, which
# other work on the machine does not inflate) and the peak memory of each run. When FFmpeg's own
# "ffmpeg" is installed, it runs the same jobs as the reference, with the ratios of ours to it.
#
#   bench/encoder_bench.sh [BUILD_DIR]
#
# Without BUILD_DIR it builds an optimised, sanitizer-free tree in build-bench/ (only the encoder
# and the clip tool). Timings from a sanitizer build are not meaningful.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
if [ $# -eq 0 ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_SANITIZE=OFF -DCORVANE_TESTS=OFF \
        -DCORVANE_BENCH=ON >/dev/null
    cmake --build "$build" --target zarvocore corvane_make_clip >/dev/null
fi
encoder="$build/app/zarvocore.exe"
make_clip="$build/tests/corvane_make_clip"
[ -x "$encoder" ] && [ -x "$make_clip" ] || { echo "missing $encoder or $make_clip" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds=60
source_clip="$work/source.mp4"
"$make_clip" "$source_clip" --size 640x480 --fps 25 --seconds "$seconds"

# name | output file | options as the converter passes them | the same job for the reference
# tool (FFmpeg's own "ffmpeg" on the same libraries), with the settings our encoder derives: the
# H.264 level that fits and its rate limits, VP8's speed and threads
profiles=(
    "MP4 H.264/AAC|out.mp4|-vcodec libx264 -s 640x480 -r 25 -vb 1500k -acodec aac -ab 128k -ar 44100 -ac 2|-c:v libx264 -s 640x480 -r 25 -b:v 1500k -level 30 -maxrate 10000k -bufsize 10000k -qmin 1 -qmax 51 -c:a aac -b:a 128k -ar 44100 -ac 2"
    "AVI MPEG-4/MP3|out.avi|-vcodec mpeg4 -vtag XVID -s 640x480 -r 25 -vb 1500k -acodec libmp3lame -ab 128k -ar 44100 -ac 2|-c:v mpeg4 -tag:v XVID -s 640x480 -r 25 -b:v 1500k -qmin 1 -qmax 31 -c:a libmp3lame -b:a 128k -ar 44100 -ac 2"
    "WebM VP8/Vorbis|out.webm|-vcodec libvpx -s 640x480 -r 25 -vb 1500k -acodec libvorbis -ab 128k -ar 44100 -ac 2|-c:v libvpx -s 640x480 -r 25 -b:v 1500k -deadline good -cpu-used 4 -threads 2 -qmin 1 -qmax 51 -c:a libvorbis -b:a 128k -ar 44100 -ac 2"
)
reference=$(command -v ffmpeg || true)

# Runs a command and prints "WALL_SECONDS PEAK_KB CPU_SECONDS" (CPU "-" when it cannot be told).
measure() {
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -f "%e %M %U %S" -o "$work/time.txt" "$@" >"$work/run.log" 2>&1 || return 1
        awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$work/time.txt"
        return 0
    fi
    # Without GNU time: the kernel's high-water mark of the process, read until it ends.
    local start end peak=0 hwm
    start=$(date +%s.%N)
    "$@" >"$work/run.log" 2>&1 &
    local pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
        [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ] && peak=$hwm
        sleep 0.02
    done
    wait "$pid" || return 1
    end=$(date +%s.%N)
    echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }') $peak -"
}

printf "%-18s %9s %9s %9s %12s\n" "profile" "wall (s)" "speed" "cpu (s)" "peak memory"
for entry in "${profiles[@]}"; do
    IFS='|' read -r name out options reference_options <<<"$entry"
    read -r -a opts <<<"$options"
    if ! result=$(measure "$encoder" -y -i "$source_clip" "${opts[@]}" -qmin 1 -qmax 51 -level 13 "$work/$out"); then
        echo "$name: conversion failed" >&2
        tail -5 "$work/run.log" >&2
        exit 1
    fi
    grep -q "global headers:" "$work/run.log" || { echo "$name: no closing statistics" >&2; exit 1; }
    read -r wall peak cpu <<<"$result"
    speed=$(awk -v s="$seconds" -v w="$wall" 'BEGIN { printf "%.1fx", (w > 0 ? s / w : 0) }')
    printf "%-18s %9.2f %9s %9s %9d MB\n" "$name" "$wall" "$speed" "$cpu" $((peak / 1024))
    [ -n "$reference" ] || continue
    read -r -a ref_opts <<<"$reference_options"
    if ! result=$(measure "$reference" -nostdin -y -i "$source_clip" "${ref_opts[@]}" "$work/ref-$out"); then
        echo "$name: the reference tool failed" >&2
        tail -5 "$work/run.log" >&2
        continue
    fi
    read -r ref_wall ref_peak ref_cpu <<<"$result"
    speed=$(awk -v s="$seconds" -v w="$ref_wall" 'BEGIN { printf "%.1fx", (w > 0 ? s / w : 0) }')
    printf "%-18s %9.2f %9s %9s %9d MB\n" "  reference" "$ref_wall" "$speed" "$ref_cpu" $((ref_peak / 1024))
    # Ours against the reference: wall time and processor time, 1.00 = the same.
    awk -v w="$wall" -v rw="$ref_wall" -v c="$cpu" -v rc="$ref_cpu" 'BEGIN {
        printf "%-18s %9.2f %9s %9s\n", "  ours/reference", (rw > 0 ? w / rw : 0), "",
               (c != "-" && rc != "-" && rc > 0 ? sprintf("%.2f", c / rc) : "-") }'
done
echo "($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); ${seconds}-second 640x480 25 fps clip with stereo audio)"
