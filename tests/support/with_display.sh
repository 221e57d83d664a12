#!/usr/bin/env bash
# Runs a GUI test program on an X display of its own: tests that grab the mouse and keyboard,
# hold the focus or read the screen back never meet another test's windows. CORVANE_TEST_SCREEN
# gives the screen's size (WIDTHxHEIGHTxDEPTH) for suites about a small screen, which run with a
# window manager (CORVANE_TEST_WM, openbox unless it names another): where a window opens and how
# big is its choice.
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
wm=""
[ -n "${CORVANE_TEST_SCREEN:-}" ] && CORVANE_TEST_WM=${CORVANE_TEST_WM:-openbox}
if [ -n "${CORVANE_TEST_WM:-}" ]; then
    if ! command -v "$CORVANE_TEST_WM" >/dev/null; then
        echo "with_display: the window manager $CORVANE_TEST_WM is not installed (scripts/deps.sh --tests)" >&2
        kill "$server" 2>/dev/null
        exit 1
    fi
    DISPLAY=":$display" "$CORVANE_TEST_WM" >/dev/null 2>&1 &
    wm=$!
    # The window manager owns the screen once it has set its supporting window on the root.
    for _ in $(seq 1 400); do
        DISPLAY=":$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        kill -0 "$wm" 2>/dev/null || break
        sleep 0.05
    done
fi
DISPLAY=":$display" GTK_OVERLAY_SCROLLING=0 "$@"
status=$?
[ -n "$wm" ] && kill "$wm" 2>/dev/null
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit $status
