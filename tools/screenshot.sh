#!/usr/bin/env bash
# Starts Kovra 16 as a new user would, from a fresh copy of its program folder (no ini, the default user
# files), in a virtual X display, and saves a picture of the screen.
#   bash tools/screenshot.sh [OUT.png] [SECONDS] [ARGS...]
# Needs xvfb, xauth and imagemagick (bash make.sh run installs them); uses openbox for window frames when
# it is there.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-kovra-screenshot.png}")
secs=${2:-4}
shift $(( $# > 2 ? 2 : $# ))
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target kovra >/dev/null
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp -r build/bin/. "$folder"
rm -f "$folder"/*.ini
inner="$folder/shot.sh"
cat > "$inner" <<'EOS'
set -u
out=$1; secs=$2; shift 2
if command -v openbox >/dev/null; then openbox >/dev/null 2>&1 & sleep 0.5; fi
"$@" & pid=$!
sleep "$secs"
import -window root "$out"
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
EOS
xvfb-run -a -s "-screen 0 1280x800x24" bash "$inner" "$out" "$secs" "$folder/kovra" "$@"
echo "saved $out"
