#!/usr/bin/env bash
# Look check of the highlighter files: Kovra 16 starts as a new user would (a fresh copy of its program
# folder, the default user files) in a virtual X display, once per fixture, and each screen is saved as a
# PNG to look at: a C file, a Pascal file and an HTML page with a script section, each in the colours its
# extension profile gives (keywords, comments, strings, numbers, tags and the embedded script).
#   bash tools/look/highlighting.sh [BUILD_DIR]   (default build; pictures in BUILD_DIR/look/highlighting)
# Needs xvfb, xauth and imagemagick (bash make.sh run installs them).
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/look/common.sh
build=${1:-build}
look_start "$build" kovra "$build/bin/kovra" highlighting
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
inner="$folder/shot.sh"
cat > "$inner" <<'EOS'
set -u
out=$1; shift
"$@" & pid=$!
sleep 3
import -window root "$out"
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
EOS
for fixture in tests/data/look/look.c tests/data/look/look.pas tests/data/look/look.html; do
    rm -rf "$folder/program" && mkdir -p "$folder/program"
    cp -r "$build/bin/." "$folder/program"
    rm -f "$folder/program"/*.ini
    cp "$fixture" "$folder/"
    name=$(basename "$fixture")
    xvfb-run -a -s "-screen 0 1024x700x24" bash "$inner" "$abs/${name//./-}.png" "$folder/program/kovra" "$folder/$name"
    [ -s "$abs/${name//./-}.png" ] || { echo "no picture for $name"; exit 1; }
done
echo "pictures in $out"
