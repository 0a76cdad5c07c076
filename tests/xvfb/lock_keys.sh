#!/usr/bin/env bash
# The lock states are read from the window system at start: locks turned on before the program starts show.
#   lock_keys.sh PROBE
# Xvfb forgets its keyboard state whenever its last client leaves, so it runs with -noreset here: otherwise
# the locks set by xdotool are gone before the probe connects.
set -eu
probe=$1
. "$(dirname "$0")/display.sh"
run_in_display "-screen 0 640x480x24 -noreset" "before:" "$probe" <<'EOS'
set -eu
probe=$1
before=$("$probe" 2>/dev/null)
xdotool key Caps_Lock Num_Lock
after=$("$probe" 2>/dev/null)
xdotool key Caps_Lock Num_Lock
again=$("$probe" 2>/dev/null)
echo "before: $before"; echo "after:  $after"; echo "again:  $again"
[ "$before" = "caps=0 num=0 scroll=0" ] && [ "$after" = "caps=1 num=1 scroll=0" ] && [ "$again" = "caps=0 num=0 scroll=0" ]
EOS
