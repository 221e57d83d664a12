#!/usr/bin/env bash
# Runs a GUI test program on an X display of its own: tests that grab the mouse and keyboard,
# hold the focus or read the screen back never meet another test's windows. CORVANE_TEST_SCREEN
# gives the screen's size (WIDTHxHEIGHTxDEPTH) for suites about a small screen.
set -u
portfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 "${CORVANE_TEST_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$portfile" 2>/dev/null &
server=$!
display=""
for _ in $(seq 1 200); do
    display=$(tr -dc '0-9' <"$portfile")
    [ -n "$display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done
rm -f "$portfile"
if [ -z "$display" ]; then
    echo "with_display: the X server did not start" >&2
    kill "$server" 2>/dev/null
    exit 1
fi
DISPLAY=":$display" GTK_OVERLAY_SCROLLING=0 "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
