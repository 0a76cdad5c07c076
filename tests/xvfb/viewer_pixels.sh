#!/usr/bin/env bash
# Scrolling the viewer by its bar, the keys and the wheel leaves on the screen exactly what a full repaint
# at the same place paints. The pictures of a step that differs (and the top of the page) are kept in
# OUTDIR.
#   viewer_pixels.sh PROBE OUTDIR
set -eu
probe=$1
out=$2
rm -rf "$out" && mkdir -p "$out"
inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<'EOS'
set -u
"$1" "$2"
EOS
. "$(dirname "$0")/display.sh"
in_display "-screen 0 800x600x24" "scroll pixels (match|differ)" "$inner" "$probe" "$out"
