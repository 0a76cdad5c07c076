#!/usr/bin/env bash
# The lock panels follow every press of Caps Lock and Num Lock while the program runs, also the presses that
# turn a lock off (the window system applies those when the key comes up), and Shift+Caps Lock where Caps
# Lock switches the layout.
#   lock_panel.sh PROBE
# Xvfb runs with -noreset: its keyboard state would be forgotten whenever its last client leaves.
set -eu
probe=$1
. "$(dirname "$0")/display.sh"
run_in_display "-screen 0 640x480x24 -noreset" "panels follow|panels lag" "$probe" <<'EOS'
set -u
probe=$1
out=$(mktemp)
"$probe" >"$out" 2>/dev/null & pid=$!
trap 'kill $pid 2>/dev/null; rm -f "$out"' EXIT
xdotool search --sync --onlyvisible --name 'Lock panels' >/dev/null
sleep 1
caps=0; num=0
for key in Caps_Lock Num_Lock Caps_Lock Caps_Lock Num_Lock Num_Lock Caps_Lock Num_Lock; do
    if [ $key = Caps_Lock ]; then caps=$((1 - caps)); else num=$((1 - num)); fi
    xdotool key $key; sleep 0.5
    shown=$(tail -n 1 "$out")
    echo "$key: shown $shown, expected caps=$caps num=$num"
    [ "$shown" = "caps=$caps num=$num" ] || { echo "panels lag behind"; exit 1; }
done
# Where Caps Lock alone switches the layout, Shift with it locks the capitals; Shift let go of first, the key
# comes up as the layout switch.
setxkbmap -layout us,ru -option grp:caps_toggle
for _ in 1 2 3 4; do
    caps=$((1 - caps))
    xdotool key shift+ISO_Next_Group; sleep 0.5
    shown=$(tail -n 1 "$out")
    echo "Shift+Caps Lock: shown $shown, expected caps=$caps num=$num"
    [ "$shown" = "caps=$caps num=$num" ] || { echo "panels lag behind"; exit 1; }
done
echo "panels follow every press"
EOS
