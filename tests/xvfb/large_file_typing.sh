#!/usr/bin/env bash
# A 20 MB C file in the main window, as a user meets it: open it, Ctrl+End, type, Ctrl+Home, type, save. The
# saved file must be the old one with the two typed texts at its end and its start, byte for byte. The
# screens at the end and at the start are kept as pictures (large_file_end.png, large_file_top.png in
# the artefacts folder) to look at their colours.
#   large_file_typing.sh KOVRA ARTEFACTS
set -eu
kovra=$1 artefacts=$2
. "$(dirname "$0")/display.sh"
fresh_copy "$kovra"
mkdir -p "$artefacts"
python3 - "$folder/a.c" <<'EOF'
import sys
block = ("/* A comment over\r\n   two lines */ int count = 0;\r\n"
         "static int add(int a, int b) { return a + b; } // sum\r\n"
         "    char *s = \"a string with /* no comment */ inside\";\r\n"
         "    while (i-- > 0) total += values[i] * 3;\r\n\r\n")
with open(sys.argv[1], "w", newline="") as f:
    f.write(block * (20_000_000 // len(block)) + "int last = 1; /* end")
EOF
python3 -c 'import sys; d=open(sys.argv[1],"rb").read(); open(sys.argv[2],"wb").write(b"top " + d + b" x */\r\n")' \
    "$folder/a.c" "$folder/want.c"
run_in_display "-screen 0 1024x768x24" "large file: " "$folder" "$artefacts" <<'EOS'
set -u
. "$DISPLAY_HELPERS"
folder=$1 artefacts=$2
"$folder/kovra" "$folder/a.c" >/dev/null 2>&1 & pid=$!
trap 'kill $pid 2>/dev/null' EXIT
xdotool search --sync --onlyvisible --name Kovra >/dev/null
sleep 2
xdotool key ctrl+End; sleep 1
xdotool type --delay 80 " x */"; sleep 1
import -window root "$artefacts/large_file_end.png" 2>/dev/null || true
xdotool key ctrl+Home; sleep 1
xdotool type --delay 80 "top "; sleep 1
import -window root "$artefacts/large_file_top.png" 2>/dev/null || true
xdotool key ctrl+s; sleep 3
if cmp -s "$folder/a.c" "$folder/want.c"; then echo "large file: saved exactly"; exit 0; fi
echo "large file: the saved file differs"; cmp "$folder/a.c" "$folder/want.c" | head -2
exit 1
EOS
