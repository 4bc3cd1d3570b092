#!/usr/bin/env bash
# Runs the screens tool on the X display in DISPLAY, or on X servers of its own when there is none:
# the widget sets on a bare Xvfb, then the program set (the real program at 1920x1080 and at its
# default size) on a second Xvfb with the window manager users have (openbox), which decides
# stacking, focus and "always on top" there as on their desktops. Both write into one index.
#   run_screens.sh <tarvo_screens> <output folder> [area]
set -euo pipefail
tool=$1
out=$2
shift 2

rm -rf "$out"
mkdir -p "$out"

if [ -n "${DISPLAY:-}" ]; then
    exec env QT_QPA_PLATFORM=xcb "$tool" "$out" "$@"
fi

command -v Xvfb >/dev/null || { echo "screens: Xvfb is not installed (make deps)"; exit 1; }
command -v openbox >/dev/null || { echo "screens: openbox is not installed (make deps)"; exit 1; }

pids=()
files=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -f "${files[@]}"
}
trap cleanup EXIT

# Starts an Xvfb of 1920x1080 and sets display to its name.
start_server() {
    local numfile
    numfile=$(mktemp)
    files+=("$numfile")
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$numfile" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 100); do
        [ -s "$numfile" ] && break
        kill -0 "${pids[-1]}" 2>/dev/null || { echo "screens: Xvfb did not start"; exit 1; }
        sleep 0.1
    done
    [ -s "$numfile" ] || { echo "screens: Xvfb gave no display"; exit 1; }
    display=":$(head -n1 "$numfile")"
}

# One area asked for: the program's on the desktop with the window manager, any other on a bare one.
if [ $# -gt 0 ]; then
    start_server
    if [ "$1" = program ]; then
        DISPLAY=$display openbox --sm-disable >/dev/null 2>&1 &
        pids+=($!)
        DISPLAY=$display PELKO_SCREENS_WINDOW_MANAGER=openbox QT_QPA_PLATFORM=xcb "$tool" "$out" "$@"
    else
        DISPLAY=$display QT_QPA_PLATFORM=xcb "$tool" "$out" "$@"
    fi
    exit
fi

status=0
start_server
DISPLAY=$display QT_QPA_PLATFORM=xcb "$tool" "$out" --except program || status=1

start_server
DISPLAY=$display openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
DISPLAY=$display PELKO_SCREENS_WINDOW_MANAGER=openbox QT_QPA_PLATFORM=xcb "$tool" "$out" program --append || status=1
exit $status
