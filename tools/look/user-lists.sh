#!/usr/bin/env bash
# Look check of the user lists: Kovra 16 starts from a fresh copy of its program folder with a menu file, a
# code file, a tree file and a selection list chosen in its ini, in a virtual X display, and pictures are
# saved to look at: the window with the tree window and the code box, the User menu with its submenu and
# short-cuts, the selection list popped up at the caret, and the list-file editor on the menu file.
#   bash tools/look/user-lists.sh [BUILD_DIR]   (default build; pictures in BUILD_DIR/look/user-lists)
# Needs xvfb, xauth, xdotool and imagemagick.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/look/common.sh
build=${1:-build}
look_start "$build" kovra "$build/bin/kovra" user-lists
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp -r "$build/bin/." "$folder"
rm -f "$folder"/*.ini
cp tests/data/look/user/* "$folder/user/"
cp tests/data/look/look.html "$folder/"
cat >"$folder/kovra.ini" <<EOF
[Settings]
lastMenu=$folder/user/look.menu
lastSelect=$folder/user/look.select
lastCode=$folder/user/look.code
Tree=$folder/user/look.tree
showTree=1
[Form]
State=no
Left=0
Top=0
Width=1000
Height=700
[TreeF]
Left=760
Top=120
Width=240
Height=400
EOF
inner="$folder/drive.sh"
cat >"$inner" <<'EOS'
set -u
folder=$1; out=$2
"$folder/kovra" "$folder/look.html" >/dev/null 2>&1 & pid=$!
trap 'kill $pid 2>/dev/null' EXIT
xdotool search --sync --onlyvisible --name Kovra >/dev/null
sleep 2
xdotool key F3; sleep 0.5; xdotool key F4; sleep 0.8
import -window root "$out/window-tree-codebox.png"
# The User menu (the menu bar's sixth entry) and its submenu.
xdotool mousemove 296 36 click 1; sleep 0.8; xdotool mousemove 310 58; sleep 1
import -window root "$out/user-menu.png"
xdotool key Escape; sleep 0.3; xdotool key Escape; sleep 0.5
xdotool mousemove 600 400 click 1; sleep 0.5
xdotool key ctrl+Home; sleep 0.3; xdotool key Down Down End; sleep 0.3
xdotool key ctrl+space; sleep 1
import -window root "$out/chooser-at-caret.png"
xdotool key Escape; sleep 0.8
xdotool key ctrl+F7; sleep 1.5
xdotool type --delay 20 "$folder/user/look.menu"; sleep 0.3; xdotool key Return; sleep 1.5
import -window root "$out/list-editor.png"
xdotool key Escape; sleep 0.5
EOS
xvfb-run -a -s "-screen 0 1024x768x24" bash "$inner" "$folder" "$abs" >/dev/null 2>&1 || true
ls "$out"
