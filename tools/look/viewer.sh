#!/usr/bin/env bash
# Look check of the HTML viewer beside a browser: real pages from /usr/share/doc (those of the list that
# are installed: manuals, API references, pages with style sheets, pictures, floats and tables, pages in
# UTF-8 and in a Western code page) and pages
# of our own (tables with spans, borders, border colour, captions, cell colours, alignment and a radio
# button in a coloured cell; headings, lists, definition lists, PRE, fonts, colours and a floated box;
# form controls; floating and inline pictures, GIF and PNG) shown by the viewer in a virtual display at the top, the middle and the end of the page
# (viewer_demo --shots), and by headless Chromium at the top. The PNGs are for looking at; the script
# checks by itself that every picture was made, that none is one flat colour and that the end of a page
# longer than the window shows something else than its top.
#   bash tools/look/viewer.sh [BUILD_DIR]   (default build; outputs in BUILD_DIR/look/viewer)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/look/common.sh
build=${1:-build}

look_needs chromium xvfb xauth imagemagick
look_start "$build" viewer_demo "$build/tests/viewer_demo" viewer

doc=/usr/share/doc
pages=()
for page in $doc/base-passwd/users-and-groups.html $doc/libffi8/html/Introduction.html \
    $doc/source-highlight/source-highlight.html $doc/source-highlight/test.java.html \
    $doc/libxslt1-dev/html/html/libxslt-security.html $doc/libxslt1-dev/html/html/libxslt-xsltInternals.html \
    $doc/valgrind/html/cl-format.html $doc/libexpat1-dev/expat.html/reference.html $doc/bc/bc.html \
    $doc/fontconfig/fontconfig-user.html $doc/openbox/details.html $doc/zlib1g-dev/examples/zlib_how.html \
    $doc/shared-mime-info/*.html/x34.html $doc/libffi8/html/Primitive-Types.html \
    $doc/ninja-build/manual.html $doc/libxslt1-dev/html/python.html $doc/geany/html/index.html \
    "$PWD"/tests/data/look/{tables,blocks,forms,pictures}.html; do
    [ -f "$page" ] && pages+=("$page")
done
[ ${#pages[@]} -gt 0 ] || { echo "viewer look: none of the pages is installed"; exit 0; }

# The browser's pictures are made meanwhile, each in its own profile.
for page in "${pages[@]}"; do
    name=$(basename "$page" .html)
    chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$abs/profile-$name" \
        --window-size=760,560 --screenshot="$abs/$name-browser.png" "file://$page" >"$out/$name-browser.log" 2>&1 &
done
# The viewer's, all in one virtual display.
. tests/xvfb/display.sh
run_in_display "-screen 0 800x600x24" "shots saved" "$build/tests/viewer_demo" "$abs" "${pages[@]}" \
    <<'EOS' >"$out/viewer.log" || true
demo=$1 out=$2
shift 2
for page in "$@"; do
    echo "$(basename "$page" .html): $("$demo" --shots "$out/$(basename "$page" .html)" "$page" 2>/dev/null)"
done
EOS
wait
rm -rf "$abs"/profile-*

for page in "${pages[@]}"; do
    name=$(basename "$page" .html)
    for at in top middle end browser; do
        f=$abs/$name-$at.png
        [ -s "$f" ] || { echo "no picture $f"; cat "$out/viewer.log"; exit 1; }
        [ "$(convert "$f" -format %k info:)" -gt 1 ] || { echo "$f is one flat colour"; exit 1; }
    done
    read -r page_h panel_h < <(sed -n "s/^$name: shots saved: page \([0-9]*\) px, panel \([0-9]*\) px.*/\1 \2/p" \
        "$out/viewer.log")
    if [ "${page_h:-0}" -gt "${panel_h:-0}" ] &&
        [ "$(compare -metric AE "$abs/$name-top.png" "$abs/$name-end.png" null: 2>&1 || true)" = 0 ]; then
        echo "$name: the end of the page shows its top"
        exit 1
    fi
done
echo "viewer look: ${#pages[@]} pages in $out"
