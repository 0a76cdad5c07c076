#!/usr/bin/env bash
# The Tree and Script Output windows under a window manager (openbox): each opens with its title bar on the
# screen, over the main window; a dialog opened meanwhile comes up above the Tree; the Tree stays above the
# main window after a click into it; after "=", Enter or Escape on a node of the tree the keyboard is the
# editor's again; Escape closes Script Output. Runs the program from a fresh copy of its folder with a tree file
# of one node, shows the tree with F3, opens the tree file dialog with F6 and cancels it, clicks the tree's node
# and presses each key, each time followed by a typed Z, saves with Ctrl+S and reads the file; then puts a
# script in the text, runs it with Ctrl+F9 and presses Escape.
#   tool_windows.sh KOVRA
set -eu
kovra=$1
. "$(dirname "$0")/display.sh"
fresh_copy "$kovra"
printf 'x\n' >"$folder/a.txt"
printf 'alpha===AB\r\n' >"$folder/names.tree"
printf '\r\n[Settings]\r\nTree=%s\r\n' "$folder/names.tree" >"$folder/kovra.ini"
run_in_display "-screen 0 1024x768x24" "tool windows|title bar|not on top|typed|Script Output|no .* window|dialog" \
    "$folder" <<'EOS'
set -u
. "$DISPLAY_HELPERS"
folder=$1
openbox >/dev/null 2>&1 &
# xprop succeeds whether or not the property is there: its output tells. The client list is set once the
# window manager has taken the screen and the windows already on it; a window mapped before that may be lost.
wm_ready() { xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q 'window id'; }
waits 100 wm_ready || { echo "no window manager"; exit 1; }
start_kovra "$folder/a.txt"
# The place and size of window $1's inner area on the screen, in X, Y, WIDTH and HEIGHT (xdotool would count
# the offset in the frame in).
inner() {
    local info
    info=$(xwininfo -id "$1")
    X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    WIDTH=$(sed -n 's/.*Width: *//p' <<<"$info")
    HEIGHT=$(sed -n 's/.*Height: *//p' <<<"$info")
}
inner "$win"
mx=$X my=$Y mw=$WIDTH mh=$HEIGHT
# Checks that window $1 (named $2) shows its frame's top left corner on the screen and its middle inside the
# main window.
placed() {
    local left top
    inner "$1"
    read -r left _ top _ < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    if [ $((X - left)) -lt 0 ] || [ $((Y - top)) -lt 0 ]; then
        echo "the $2 window's title bar is off the screen (inner area at $X,$Y)"; exit 1
    fi
    local cx=$((X + WIDTH / 2)) cy=$((Y + HEIGHT / 2))
    if [ $cx -lt $mx ] || [ $cx -gt $((mx + mw)) ] || [ $cy -lt $my ] || [ $cy -gt $((my + mh)) ]; then
        echo "the $2 window opened away from the main window (middle at $cx,$cy)"; exit 1
    fi
}
xdotool key F3
shows '^names' || { echo "no Tree window after F3"; exit 1; }
sleep 1
tree=$(xdotool search --onlyvisible --name '^names' | head -1)
placed "$tree" Tree
# A dialog opened from the main window while the Tree shows comes up above the Tree, not behind it.
xdotool mousemove $((mx + mw / 4)) $((my + mh * 3 / 4)) click 1; sleep 0.7
xdotool key F6
shows '^Select Object Tree to use$' || { echo "no tree file dialog after F6"; exit 1; }
sleep 1
dialog=$(xdotool search --onlyvisible --name '^Select Object Tree to use$' | head -1)
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
tree_at=0 dialog_at=0 i=0
for w in $stacking; do
    i=$((i + 1))
    [ $((w)) -eq "$tree" ] && tree_at=$i
    [ $((w)) -eq "$dialog" ] && dialog_at=$i
done
[ $dialog_at -gt $tree_at ] || { echo "the file dialog opened behind the Tree window ($stacking)"; exit 1; }
xdotool key Escape; sleep 1
# Clicks the tree's one node, presses $1 and types a Z.
node_then_z() {
    inner "$tree"
    xdotool mousemove $((X + 30)) $((Y + 9)) click 1; sleep 0.5
    xdotool key "$1"; sleep 0.5
    xdotool type Z; sleep 0.3
}
node_then_z equal
node_then_z Return
node_then_z Escape
# A click into the main window's text leaves the tree above it.
xdotool mousemove $((mx + mw / 4)) $((my + mh * 3 / 4)) click 1; sleep 0.7
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
main_at=0 tree_at=0 i=0
for w in $stacking; do
    i=$((i + 1))
    [ $((w)) -eq "$win" ] && main_at=$i
    [ $((w)) -eq "$tree" ] && tree_at=$i
done
[ $tree_at -gt $main_at ] || { echo "the Tree window is not on top of the main window after a click ($stacking)"; exit 1; }
xdotool key ctrl+s; sleep 1
got=$(head -c 11 "$folder/a.txt")
[ "$got" = "ABZalphaZZx" ] || { echo "letters typed after the tree's keys went astray: the file begins with '$got'"; exit 1; }
# A script's result shows in Script Output; Escape closes it.
xdotool key ctrl+a; xdotool type "'ok'"; sleep 0.3
xdotool key ctrl+F9
shows '^Script Output$' || { echo "no Script Output window after Ctrl+F9"; exit 1; }
sleep 1
placed "$(xdotool search --onlyvisible --name '^Script Output$' | head -1)" "Script Output"
xdotool key Escape; sleep 1
if xdotool search --onlyvisible --name '^Script Output$' >/dev/null 2>&1; then
    echo "Escape did not close the Script Output window"; exit 1
fi
echo "the tool windows open in reach, keep the Tree on top and give the keys back"
EOS
