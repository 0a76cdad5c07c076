#!/usr/bin/env bash
# A 100 MB C file in the main window, as a user meets it: open it, Ctrl+End, type, Ctrl+Home, type, save.
# Meanwhile another program appends to the file, truncates it and writes it anew, each time opening it for
# writing without waiting (a lease or lock held by the editor would make that open fail or block). The saved
# file must be the old one with the two typed texts at its end and its start, byte for byte: what the other
# program wrote is gone. Both screens must show the colours of comments, keywords and strings (a wrong
# line state would paint the screen as one comment), and are kept as pictures (large_file_end.png,
# large_file_top.png in the artefacts folder) to look at.
#   large_file_typing.sh KOVRA ARTEFACTS
set -eu
kovra=$1 artefacts=$2
. "$(dirname "$0")/display.sh"
fresh_copy "$kovra"
mkdir -p "$artefacts"
python3 - "$folder/a.c" "$folder/want.c" <<'EOF'
import sys
block = ("/* A comment over\r\n   two lines */ int count = 0;\r\n"
         "static int add(int a, int b) { return a + b; } // sum\r\n"
         "    char *s = \"a string with /* no comment */ inside\";\r\n"
         "    while (i-- > 0) total += values[i] * 3;\r\n\r\n")
text = (block * (100_000_000 // len(block)) + "int last = 1; /* end").encode()
open(sys.argv[1], "wb").write(text)
open(sys.argv[2], "wb").write(b"top " + text + b" x */\r\n")
EOF
run_in_display "-screen 0 1024x768x24" "large file: " "$folder" "$artefacts" <<'EOS'
set -u
. "$DISPLAY_HELPERS"
folder=$1 artefacts=$2
# The colours of comments, keywords and strings are all on the screen.
coloured() {
    local counts
    counts=$(convert "$1" -format %c histogram:info:- 2>/dev/null)
    for colour in '#008000' '#000080' '#800000'; do
        grep -qi "$colour" <<<"$counts" || { echo "large file: no $colour on $(basename "$1")"; return 1; }
    done
}
# Opens the file for writing without waiting and changes it: appends, truncates, writes anew.
meddle() {
    timeout 10 python3 - "$folder/a.c" <<'EOF'
import os, sys
path = sys.argv[1]
fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_NONBLOCK)
os.write(fd, b"appended by another program\r\n")
os.close(fd)
fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
os.ftruncate(fd, 1000)
os.close(fd)
fd = os.open(path, os.O_WRONLY | os.O_TRUNC | os.O_NONBLOCK)
os.write(fd, b"written anew by another program\r\n" * 1000)
os.close(fd)
EOF
}
"$folder/kovra" "$folder/a.c" >/dev/null 2>&1 & pid=$!
trap 'kill $pid 2>/dev/null' EXIT
xdotool search --sync --onlyvisible --name Kovra >/dev/null
sleep 2
meddle || { echo "large file: another program could not write the open file at once"; exit 1; }
xdotool key ctrl+End; sleep 1
xdotool type --delay 80 " x */"; sleep 1
import -window root "$artefacts/large_file_end.png" 2>/dev/null || true
xdotool key ctrl+Home; sleep 1
xdotool type --delay 80 "top "; sleep 1
import -window root "$artefacts/large_file_top.png" 2>/dev/null || true
xdotool key ctrl+s
status=0
coloured "$artefacts/large_file_end.png" || status=1
coloured "$artefacts/large_file_top.png" || status=1
# The save takes a moment for 100 MB: up to 30 s.
if waits 150 cmp -s "$folder/a.c" "$folder/want.c"; then
    echo "large file: saved exactly"
else
    echo "large file: the saved file differs"
    cmp "$folder/a.c" "$folder/want.c" | head -2
    status=1
fi
exit $status
EOS
