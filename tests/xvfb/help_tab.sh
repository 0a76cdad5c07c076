#!/usr/bin/env bash
# The Help tab takes the keys when it shows: a page loaded with Help > myHelp shows on the Help tab at once,
# and Page Down scrolls it without a click in the page; so it does after a click on the Help tab, and letters
# typed after a click on the Editor tab reach the text. Runs the program from a fresh copy of its folder on a
# file, loads a long page through myHelp, presses Page Down (the page must move) and types a letter (it must
# not reach the text), clicks the Editor tab and types a letter, clicks the Help tab and presses Page Down
# again, and saves with Ctrl+S: the file must hold the one letter typed on the Editor tab before its text.
# Pictures of the page are taken with ImageMagick's import.
#   help_tab.sh KOVRA
set -eu
kovra=$1
. "$(dirname "$0")/display.sh"
fresh_copy "$kovra"
printf 'one\n' >"$folder/a.txt"
{
    echo "<html><body><h1>Help</h1>"
    for i in $(seq 200); do echo "<p>Paragraph $i of a long help page.</p>"; done
    echo "</body></html>"
} >"$folder/page.htm"
run_in_display "-screen 0 1024x768x24" "help tab took|did not scroll|lost|no Open dialog" "$folder" <<'EOS'
set -u
. "$DISPLAY_HELPERS"
folder=$1
start_kovra "$folder/a.txt"
eval "$(xdotool getwindowgeometry --shell "$win")"
# A picture of the middle of the book's page, below the tabs.
shot() { import -window "$win" -crop 400x300+320+150 +repage "$folder/$1.png"; }
# Page Down must change what the page shows ($1 says after what).
scrolls() {
    shot before; xdotool key Next; sleep 0.7; shot after
    if cmp -s "$folder/before.png" "$folder/after.png"; then echo "Page Down did not scroll the page $1"; exit 1; fi
}
# Help (the menu title has no letter): myHelp, then the page's name in the Open dialog.
xdotool mousemove $((X + 491)) $((Y + 32)) click 1; sleep 0.7; xdotool key m
shows '^Open' || { echo "no Open dialog after Help > myHelp"; exit 1; }
sleep 0.5; xdotool type "$folder/page.htm"; xdotool key Return; sleep 1.5
scrolls "after myHelp"
xdotool type q; sleep 0.3
# The Editor tab, a letter, the Help tab.
xdotool mousemove $((X + 256)) $((Y + 83)) click 1; sleep 0.7
xdotool type Z; sleep 0.3
xdotool mousemove $((X + 363)) $((Y + 83)) click 1; sleep 0.7
scrolls "after a click on the Help tab"
saved_text_begins Zone "the help tab took the keys; letters on the Editor tab reached the text" \
    "letters lost or astray"
EOS
