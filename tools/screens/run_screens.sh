#!/usr/bin/env bash
# Runs the screens tool on the X display in DISPLAY, or on an Xvfb of its own when there is none.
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
numfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$numfile" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -f "$numfile"' EXIT
for _ in $(seq 100); do
    [ -s "$numfile" ] && break
    kill -0 "$xvfb" 2>/dev/null || { echo "screens: Xvfb did not start"; exit 1; }
    sleep 0.1
done
[ -s "$numfile" ] || { echo "screens: Xvfb gave no display"; exit 1; }
DISPLAY=":$(head -n1 "$numfile")" QT_QPA_PLATFORM=xcb "$tool" "$out" "$@"
