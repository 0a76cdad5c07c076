#!/usr/bin/env bash
# Scrolling the viewer by its bar, the keys and the wheel leaves on the screen exactly what a full repaint
# at the same place paints. The pictures of a step that differs (and the top of the page) are kept in
# OUTDIR.
#   viewer_pixels.sh PROBE OUTDIR
set -eu
probe=$1
out=$2
rm -rf "$out" && mkdir -p "$out"
. "$(dirname "$0")/display.sh"
run_in_display "-screen 0 800x600x24" "scroll pixels (match|differ)" "$probe" "$out" <<'EOS'
set -u
"$1" "$2"
EOS
