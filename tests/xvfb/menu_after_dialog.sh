#!/usr/bin/env bash
# Menu accelerators and short-cuts keep working after a dialog closes: the main window gets the activation
# back. Runs the program from a fresh copy of its folder in a display without a window manager (nothing
# hands the activation back there but the program itself), opens the Open dialog from the File menu and
# with Ctrl+O, cancels each, opens the find box with Ctrl+F twice, closing it with Escape each time, saves
# the text as its own file and answers No when asked to overwrite it (a question right after a dialog), opens
# the print preview with Ctrl+P (it comes after a progress window) and closes it with Escape, and then leaves
# through File > Exit (Alt+F, X) without saving: the program must end.
#   menu_after_dialog.sh KOVRA
set -eu
kovra=$1
. "$(dirname "$0")/display.sh"
fresh_copy "$kovra"
echo "some text" >"$folder/a.txt"
run_in_display "-screen 0 1024x768x24" "ended the program|not end the program|no Open dialog|no find box|no .* window" "$folder" <<'EOS'
set -u
. "$DISPLAY_HELPERS"
folder=$1
"$folder/kovra" "$folder/a.txt" >/dev/null 2>&1 & pid=$!
trap 'kill $pid 2>/dev/null' EXIT
xdotool search --sync --onlyvisible --name Kovra >/dev/null
sleep 1.5
# Waits for the Open dialog to show, then cancels it.
cancel_open() {
    shows '^Open' || { echo "no Open dialog after $1"; exit 1; }
    sleep 0.5; xdotool key Escape; sleep 1
}
xdotool key alt+f; sleep 0.5; xdotool key o; cancel_open "File > Open"
xdotool key ctrl+o; cancel_open "Ctrl+O after a dialog"
# The find box stays open beside the text (it is not modal); Escape closes it.
for attempt in first second; do
    xdotool key ctrl+f
    shows '^Find$' || { echo "no find box after the $attempt Ctrl+F"; exit 1; }
    sleep 0.5; xdotool key Escape; sleep 1
done
# Waits for a window whose whole name is $1, shown after what $2 says.
wait_for() {
    shows "^$1\$" || { echo "no $1 window after $2"; exit 1; }
    sleep 0.5
}
xdotool key alt+f; sleep 0.5; xdotool key a; wait_for "Save Editor Contents" "File > Save As"
xdotool type "$folder/a.txt"; xdotool key Return; wait_for Confirm "saving onto the file itself"
xdotool key alt+n; sleep 1
xdotool key ctrl+p; wait_for "Preview Form" "Ctrl+P after a question"
xdotool key Escape; sleep 1
# Exit asks whether to save the file: No.
xdotool key alt+f; sleep 0.5; xdotool key x; sleep 1.5; xdotool key alt+n
ends $pid && { echo "File > Exit after the dialogs ended the program"; exit 0; }
echo "Alt+F, X after the dialogs did not end the program"
exit 1
EOS
