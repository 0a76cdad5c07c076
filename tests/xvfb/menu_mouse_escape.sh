#!/usr/bin/env bash
# Keys reach the text again after a menu opened with the mouse is closed with Escape and a dialog comes and
# goes: the menu bar, left waiting for a menu letter, must not keep the keyboard once another window takes
# the activation. Runs the program from a fresh copy of its folder in a display without a window manager,
# clicks the Search menu, closes it with Escape, opens the find box with Ctrl+F and closes it with Escape,
# then types two letters and saves with Ctrl+S: the file must begin with them.
#   menu_mouse_escape.sh KOVRA
set -eu
kovra=$1
. "$(dirname "$0")/display.sh"
fresh_copy "$kovra"
printf 'text\n' >"$folder/a.txt"
run_in_display "-screen 0 1024x768x24" "letters reached|letters lost|no find box" "$folder" <<'EOS'
set -u
. "$DISPLAY_HELPERS"
folder=$1
start_kovra "$folder/a.txt"
# The Search title: the third of the menu bar, below the window's own title bar.
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove $((X + 103)) $((Y + 32)) click 1; sleep 0.7
xdotool key Escape; sleep 0.5
xdotool key ctrl+f
shows '^Find$' || { echo "no find box after Ctrl+F"; exit 1; }
sleep 0.5; xdotool key Escape; sleep 1
xdotool mousemove $((X + 500)) $((Y + 400))
xdotool type QZ; sleep 0.3
saved_text_begins QZtext "letters reached the text" "letters lost"
EOS
