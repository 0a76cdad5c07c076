#!/usr/bin/env bash
# Letters of a second keyboard layout reach the text whatever key came before them: with the layouts us,ru and
# the Russian group active, Cyrillic letters typed after End, Left, Delete, Home and Insert are all saved. The
# command keys work in that group as in the Latin one: Ctrl+A, C, V, Z, X and F on the keys of those letters,
# and Ctrl+S saves.
#   layout_typing.sh KOVRA
# Xvfb forgets its keyboard map whenever its last client leaves, so it runs with -noreset.
set -eu
kovra=$1
. "$(dirname "$0")/display.sh"
fresh_copy "$kovra"
run_in_display "-screen 0 1024x768x24 -noreset" "every letter typed|letters lost|no find box" "$folder" <<'EOS'
set -u
. "$DISPLAY_HELPERS"
folder=$1
printf 'x\n' >"$folder/a.txt"
setxkbmap -layout us,ru -option grp:caps_toggle
"$folder/kovra" "$folder/a.txt" >/dev/null 2>&1 & pid=$!
trap 'kill $pid 2>/dev/null' EXIT
xdotool search --sync --onlyvisible --name Kovra >/dev/null
sleep 1.5
xdotool key ISO_Next_Group; sleep 0.3
for k in End Cyrillic_i Cyrillic_te Cyrillic_softsign Left Cyrillic_i Delete Cyrillic_te Home Cyrillic_softsign \
         Insert Cyrillic_te Insert; do
    xdotool key "$k"
done
sleep 0.3
# Select all, copy, paste over it and once more, undo that, cut the line and paste it twice after End (which
# would leave an uncut line there): the letters twice.
for k in ctrl+Cyrillic_ef ctrl+Cyrillic_es ctrl+Cyrillic_em ctrl+Cyrillic_em ctrl+Cyrillic_ya shift+Home \
         ctrl+Cyrillic_che End ctrl+Cyrillic_em ctrl+Cyrillic_em; do
    xdotool key "$k"; sleep 0.2
done
xdotool key ctrl+Cyrillic_a
shows '^Find$' || { echo "no find box after Ctrl+F in the Russian group"; exit 1; }
sleep 0.5; xdotool key Escape; sleep 1
xdotool key ctrl+Cyrillic_yeru; sleep 1
# "ьтитит" twice in Windows-1251, with the line break the editor saves.
expected=$(printf '\374\362\350\362\350\362\374\362\350\362\350\362\n' | od -An -tx1)
got=$(od -An -tx1 "$folder/a.txt")
echo "saved:$got"
if [ "$got" = "$expected" ]; then echo "every letter typed"; exit 0; fi
echo "letters lost (expected:$expected)"
exit 1
EOS
