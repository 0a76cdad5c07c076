#!/usr/bin/env bash
# The close question (save the file?) shows over the main window even when another of the program's windows
# was the active one: runs the program from a fresh copy of its folder in a display without a window manager,
# shows the Tree window with F3 (it takes the activation), clicks the main window's close button and looks at
# where the question's window is: its middle must lie near the main window's middle. Answering No ends the
# program.
#   close_question.sh KOVRA
set -eu
kovra=$1
. "$(dirname "$0")/display.sh"
fresh_copy "$kovra"
printf 'one\n' >"$folder/a.txt"
run_in_display "-screen 0 1024x768x24" "question .* main window|no Confirm|no Tree" "$folder" <<'EOS'
set -u
. "$DISPLAY_HELPERS"
folder=$1
start_kovra "$folder/a.txt"
eval "$(xdotool getwindowgeometry --shell "$win")"
mx=$((X + WIDTH / 2)) my=$((Y + HEIGHT / 2)) mw=$WIDTH mh=$HEIGHT
xdotool key F3
shows '^Tree$' || { echo "no Tree window after F3"; exit 1; }
sleep 1
# The close button: the last of the title bar's, at its right end.
xdotool mousemove $((X + mw - 13)) $((Y + 11)) click 1
shows '^Confirm$' || { echo "no Confirm window after the close button"; exit 1; }
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$(xdotool search --onlyvisible --name '^Confirm$' | head -1)")"
dx=$((X + WIDTH / 2 - mx)) dy=$((Y + HEIGHT / 2 - my))
xdotool key alt+n
ends $pid || echo "(the program did not end after No)"
if [ ${dx#-} -le $((mw / 6)) ] && [ ${dy#-} -le $((mh / 6)) ]; then
    echo "the close question shows over the main window"; exit 0
fi
echo "the close question is away from the main window's middle by $dx,$dy"
exit 1
EOS
