#!/usr/bin/env bash
# Menu letters on the keys of a second keyboard layout: with the layouts us,ru and the Russian group active,
# a click on the Search title and Escape leave the bar holding the keyboard; the key of F (a Cyrillic letter
# in that group) opens the File menu, and the key of O chooses Open..., whose dialog must come up.
#   menu_letters_layout.sh KOVRA
# Xvfb forgets its keyboard map whenever its last client leaves, so it runs with -noreset.
set -eu
kovra=$1
. "$(dirname "$0")/display.sh"
fresh_copy "$kovra"
printf 'text\n' >"$folder/a.txt"
run_in_display "-screen 0 1024x768x24 -noreset" "open dialog shown|no open dialog" "$folder" <<'EOS'
set -u
. "$DISPLAY_HELPERS"
folder=$1
setxkbmap -layout us,ru -option grp:caps_toggle
start_kovra "$folder/a.txt"
xdotool key ISO_Next_Group; sleep 0.3
# The Search title: the third of the menu bar, below the window's own title bar.
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove $((X + 103)) $((Y + 32)) click 1; sleep 0.7
xdotool key Escape; sleep 0.5
xdotool mousemove $((X + 500)) $((Y + 400))
xdotool key Cyrillic_a; sleep 0.7
xdotool key Cyrillic_shcha
shows '^Open$' && { echo "open dialog shown"; exit 0; }
echo "no open dialog after the menu letters of the Russian group"
exit 1
EOS
