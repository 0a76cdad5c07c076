#!/usr/bin/env bash
# Dragging frame borders with the mouse on a real display resizes the frames beside them: the border
# between the contents frame and the nested set, then the border inside the nested set. The sizes come
# from the demo's report; each drag moves its border by about 80 pixels and keeps the total.
#   frame_drag.sh DEMO PAGE
set -eu
demo=$1
page=$2
. "$(dirname "$0")/display.sh"
run_in_display "-screen 0 800x600x24" "frames (resized|stayed)" "$demo" "$page" <<'EOS'
set -u
out=$(mktemp)
"$1" --report "$2" >"$out" 2>/dev/null & pid=$!
trap 'kill $pid 2>/dev/null; rm -f "$out"' EXIT
win=$(xdotool search --sync --onlyvisible --name 'Kovra frames' | head -n 1)

# The width or height (W or H) of frame NAME in the last report.
size() { tail -n 1 "$out" | grep -o "$1=[0-9]*x[0-9]*" | cut -d= -f2 | { IFS=x read -r w h; [ "$2" = W ] && echo "${w:-0}" || echo "${h:-0}"; }; }
# Waits until the report has NAME with a size other than OLD in dimension D (at most 50 looks).
settle() { for _ in $(seq 50); do [ "$(size "$1" "$2")" != "$3" ] && [ "$(size "$1" "$2")" != 0 ] && return 0; sleep 0.2; done; return 0; }
drag() {
    xdotool mousemove --window "$win" "$1" "$2"; sleep 0.3
    xdotool mousedown 1; sleep 0.2
    xdotool mousemove --window "$win" $((($1 + $3) / 2)) $((($2 + $4) / 2)); sleep 0.2
    xdotool mousemove --window "$win" "$3" "$4"; sleep 0.2
    xdotool mouseup 1; sleep 0.3
}
fail() { echo "$1"; echo "frames stayed"; exit 1; }
# Within D of WANT.
near() { [ $(($1 - $2)) -le $3 ] && [ $(($2 - $1)) -le $3 ]; }

settle main W 0
cat "$out"
cw=$(size contents W); mw=$(size main W); bh=$(size banner H); mh=$(size main H)
[ "$cw" -gt 0 ] && [ "$mw" -gt 0 ] || fail "no frames reported"

# The border right of the contents frame (the frames sit inside an outer border of 2).
drag $((cw + 1)) 300 $((cw + 81)) 300
settle contents W "$cw"
cw2=$(size contents W); mw2=$(size main W)
echo "contents $cw -> $cw2, main $mw -> $mw2"
near $((cw2 - cw)) 80 3 || fail "the contents frame did not follow the drag"
[ $((cw2 + mw2)) -eq $((cw + mw)) ] || fail "the widths do not keep their total"

# The border under the banner, in the nested set.
drag $((cw2 + 200)) $((bh + 1)) $((cw2 + 200)) $((bh + 81))
settle banner H "$bh"
bh2=$(size banner H); mh2=$(size main H)
echo "banner $bh -> $bh2, main $mh -> $mh2"
near $((bh2 - bh)) 80 3 || fail "the banner did not follow the drag"
[ $((bh2 + mh2)) -eq $((bh + mh)) ] || fail "the heights do not keep their total"
echo "frames resized with the mouse"
EOS
