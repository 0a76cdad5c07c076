#!/usr/bin/env bash
# Up and Down over tab-indented lines keep the column the caret is shown at, and a file named on the command
# line relative to the folder the program starts in is opened. Starts the program in the file's folder with
# the file's bare name, moves the caret past a tab, goes down and types, goes up and types, saves with
# Ctrl+S; the letters must land where the caret was shown (tab stops every 4 columns).
#   tab_columns.sh KOVRA
set -eu
kovra=$1
. "$(dirname "$0")/display.sh"
fresh_copy "$kovra"
printf '\tabc\r\nabcdefghijkl\r\n' >"$folder/a.txt"
run_in_display "-screen 0 1024x768x24" "shown columns" "$folder" <<'EOS'
set -u
folder=$1
cd "$folder"
./kovra a.txt >/dev/null 2>&1 & pid=$!
trap 'kill $pid 2>/dev/null' EXIT
xdotool search --sync --onlyvisible --name Kovra >/dev/null
sleep 1.5
for k in ctrl+Home Right Down X Up Y; do
    case $k in
    [XY]) xdotool type --delay 80 "$k" ;;
    *) xdotool key "$k" ;;
    esac
    sleep 0.3
done
xdotool key ctrl+s; sleep 1
saved=$(od -An -c a.txt)
echo "saved:$saved"
# After the tab the caret shows in column 5: below it that is after "abcd"; after the X it shows in column 6,
# which above is before the "b".
if [ "$saved" = "$(printf '\taYbc\r\nabcdXefghijkl\r\n' | od -An -c)" ]; then
    echo "shown columns kept"
    exit 0
fi
if [ "$saved" = "$(printf '\tabc\r\nabcdefghijkl\r\n' | od -An -c)" ]; then
    echo "shown columns: the file named on the command line was not opened"
else
    echo "shown columns lost"
fi
exit 1
EOS
