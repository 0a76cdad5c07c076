#!/usr/bin/env bash
# Tab in the main window's editor fills to the next tab stop and keeps the focus: what is typed next lands
# in the text. Runs the program from a fresh copy of its folder on a file, presses Tab and types, saves with
# Ctrl+S and leaves through File > Exit; the file must hold the blanks and the letters before its text.
#   tab_typing.sh KOVRA
set -eu
kovra=$1
. "$(dirname "$0")/display.sh"
fresh_copy "$kovra"
printf 'one\r\n' >"$folder/a.txt"
run_in_display "-screen 0 1024x768x24" "typed after Tab" "$folder" <<'EOS'
set -u
. "$DISPLAY_HELPERS"
folder=$1
"$folder/kovra" "$folder/a.txt" >/dev/null 2>&1 & pid=$!
trap 'kill $pid 2>/dev/null' EXIT
xdotool search --sync --onlyvisible --name Kovra >/dev/null
sleep 1.5
xdotool key Tab; sleep 0.3
xdotool type --delay 80 xy; sleep 0.3
xdotool key Tab; sleep 0.3
xdotool type --delay 80 z; sleep 0.3
xdotool key ctrl+s; sleep 1
xdotool key alt+f; sleep 0.5; xdotool key x; sleep 1.5; xdotool key alt+n
ends $pid || true
printf 'saved: '; od -c "$folder/a.txt" | head -3
if [ "$(cat "$folder/a.txt")" = "$(printf '    xy  zone\r')" ]; then echo "typed after Tab: in the text"; exit 0; fi
echo "typed after Tab: lost"
exit 1
EOS
