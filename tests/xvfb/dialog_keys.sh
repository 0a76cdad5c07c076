#!/usr/bin/env bash
# After every kind of modal window (message box, colour and font dialogs, a form shown modally) closes,
# Alt+F and Alt+E open their menus and Ctrl+K fires, with the focus back in the memo. Runs the probe in a
# display without a window manager, where only the program can give the activation back.
#   dialog_keys.sh PROBE
set -eu
probe=$1
expected="message closed
edit focus=memo
ctrl focus=memo
colour closed
edit focus=memo
ctrl focus=memo
font closed
edit focus=memo
ctrl focus=memo
form closed
edit focus=memo
ctrl focus=memo"
. "$(dirname "$0")/display.sh"
out=$(run_in_display "-screen 0 1024x768x24" "closed" "$probe" <<'EOS'
set -u
. "$DISPLAY_HELPERS"
probe=$1
out=$(mktemp)
"$probe" >"$out" 2>/dev/null & pid=$!
trap 'kill $pid 2>/dev/null; rm -f "$out"' EXIT
xdotool search --sync --onlyvisible --name 'Dialog keys' >/dev/null
sleep 1
# Alt+F then the item's letter; the dialog is closed with Escape (the modal form closes by itself).
for letter in m c o f; do
    xdotool key alt+f; sleep 0.4; xdotool key $letter; sleep 1.8
    [ $letter = f ] || { xdotool key Escape; sleep 0.8; }
    xdotool key alt+e; sleep 0.4; xdotool key m; sleep 0.4
    xdotool key ctrl+k; sleep 0.4
done
xdotool key alt+f; sleep 0.4; xdotool key x
ends $pid || true
cat "$out"
EOS
) || true
echo "$out"
[ "$out" = "$expected" ]
