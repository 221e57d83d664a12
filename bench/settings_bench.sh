#!/usr/bin/env bash
# Large settings and parameter files: a settings file of 50 MB (one line of 50 MB among the usual
# keys) and a parameter file of 100,000 node sections, chained (each node the child of the one
# before). Prints the start's reads, the worst lookup afterwards and the storing of a Destination
# (bench/settings_bench.cpp), then the real window's start-up with those files beside a bare GTK
# window (median time until the first window maps). Goals: the start under 2 s, a lookup or a
# Destination stored within 100 ms.
#
#   bench/settings_bench.sh [BUILD_DIR]
#
# Without BUILD_DIR it builds an optimised, sanitizer-free tree in build-bench/.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
if [ -z "${1:-}" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_SANITIZE=OFF -DCORVANE_TESTS=OFF >/dev/null
fi
cmake -S . -B "$build" -DCORVANE_BENCH=ON >/dev/null
cmake --build "$build" --target Corvane corvane_data corvane_settings_bench corvane_start_bench \
    corvane_bare_window >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$build/app" "$work/app"
app="$work/app"

# The settings file: its keys, then one line of 50 MB.
{
    cat data/ZarvoSoft.ini
    printf 'SavedName='
    head -c 50000000 /dev/zero | tr '\0' 'x'
    printf '\n'
} >"$app/ZarvoSoft.ini"

# The default profile's parameter file: 100,000 chained node sections.
default=$(awk -F= '/^\[profile1\]/{p=1} p&&/^Path=/{print $2; exit}' "$app/profile.ini" | tr -d '\r')
awk 'BEGIN {
    n = 100000
    print "[allset]"; print "numbersofnodes=" n; print "values="; print "TargetType=mp4"
    for (i = 0; i < n; i++) {
        print "[node" i "]"
        print "strCelltName=k" i
        print "strShowName=Key " i
        print "strFatherName=" (i == 0 ? "TOP" : "k" (i - 1))
        print "strLocal=1,1"; print "AlowEdit=0"; print "nUserMode=1"; print "UsedType=0"; print "Enable=TRUE"
        print "nValueType=1"; print "nStrArraySize=2"; print "sValues[0]=a|A"; print "sValues[1]=b|B"
        print "fValue=0"; print "fMAx=0"; print "fMin=0"; print "fStep=0"; print "Help=A cell"
        print "nLevel=1"; print "sDefault=0"
    }
}' >"$app/$default"

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
"$build/bench/corvane_settings_bench" "$app" "$app/$default"

home="$work/home"
runtime="$work/runtime"
mkdir -p "$home" "$runtime"
chmod 700 "$runtime"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$runtime" \
    tests/support/with_display.sh "$build/bench/corvane_start_bench" 5 "$app/Corvane" -- "$build/bench/corvane_bare_window"
