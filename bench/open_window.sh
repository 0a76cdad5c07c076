#!/usr/bin/env bash
# Opening a file in a program's main window, timed as a user meets it: the program starts on FILE in a
# fresh virtual display, and once its window shows, the script waits until the process has gone quiet
# (its processor time grows by less than 20 ms in 250 ms) or 3 s have passed. It prints, per run, the wall
# time to the window, the processor time (user + system) at the window and at the quiet point, and the
# peak resident memory, for the editor and for the peer side by side.
#   open_window.sh KOVRA FILE [RUNS]
# The peer is geany (from the distribution), started without its session, plugins and message window and
# with a fresh settings folder. What each shows is worth a look: SHOT=prefix keeps a screenshot of each
# window at the quiet point (prefix-kovra.png, prefix-geany.png).
set -eu
kovra=$1 file=$2 runs=${3:-3}
[ -x "$kovra" ] || { echo "no program $kovra" >&2; exit 2; }
command -v geany >/dev/null || { echo "geany is not installed" >&2; exit 2; }

inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<'EOS'
set -u
name=$1 pattern=$2
shift 2
ticks=$(getconf CLK_TCK)
cpu_ms() { awk -v t="$ticks" '{ print int(($14 + $15) * 1000 / t) }' "/proc/$1/stat"; }
start=$(date +%s%N)
"$@" >/dev/null 2>&1 &
pid=$!
xdotool search --sync --onlyvisible --name "$pattern" >/dev/null 2>&1
shown=$(date +%s%N)
at_window=$(cpu_ms $pid)
last=$at_window
for _ in $(seq 12); do
    sleep 0.25
    now=$(cpu_ms $pid)
    [ $((now - last)) -lt 20 ] && break
    last=$now
done
quiet=$(cpu_ms $pid)
peak=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")
[ -n "${SHOT:-}" ] && import -window root "$SHOT-$name.png" 2>/dev/null
kill $pid 2>/dev/null
wait $pid 2>/dev/null
printf '%-6s wall to window %6d ms   cpu at window %6d ms   cpu quiet %6d ms   peak %7d MB\n' \
    "$name" $(((shown - start) / 1000000)) "$at_window" "$quiet" $((peak / 1024))
EOS

settings=$(mktemp -d)
trap 'rm -f "$inner"; rm -rf "$settings"' EXIT
for run in $(seq "$runs"); do
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" bash "$inner" kovra Kovra "$kovra" "$file"
    rm -rf "${settings:?}"/*
    xvfb-run -a -s "-screen 0 1280x1024x24" bash "$inner" geany "$(basename "$file")" \
        geany -i -s -p -m -c "$settings" "$file"
done
