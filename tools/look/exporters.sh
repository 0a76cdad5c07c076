#!/usr/bin/env bash
# Look checks of the exporters: a fixture with several attributes, Cyrillic, an entity and a tab is exported
# by kexport as HTML (rendered to PNG by headless Chromium) and as RTF (converted to PDF by LibreOffice,
# then to PNG by pdftoppm). The PNGs are for looking at (colours, bold, italic, underline, Cyrillic,
# monospaced layout); the script checks by itself that Chromium's DOM and pdftotext's text hold every line
# of the fixture.
#   bash tools/look/exporters.sh [BUILD_DIR]   (default build; outputs in BUILD_DIR/look/exporters)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/look/common.sh
build=${1:-build}
fixture=tests/data/export/look.c

look_needs chromium libreoffice-writer poppler-utils python3

look_start "$build" kexport "$build/bin/kexport" exporters

"$build/bin/kexport" --title "Look check <exporters>" "$fixture" "$out/look.html"
"$build/bin/kexport" --rtf --title "Look check {exporters}" "$fixture" "$out/look.rtf"
"$build/bin/kexport" --rtf --background "$fixture" "$out/look-background.rtf"
"$build/bin/kexport" --background "$fixture" "$out/look-background.html"

# Chromium: a screenshot and the DOM after parsing.
chrome=(chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$abs/chromium-profile")
"${chrome[@]}" --window-size=1000,800 --screenshot="$abs/look-html.png" "file://$abs/look.html" 2>"$out/chromium.log"
"${chrome[@]}" --window-size=1000,800 --screenshot="$abs/look-background-html.png" "file://$abs/look-background.html" \
    2>>"$out/chromium.log"
"${chrome[@]}" --dump-dom "file://$abs/look.html" >"$out/look-dom.html" 2>>"$out/chromium.log"

# LibreOffice: RTF to PDF; poppler: PDF to PNG and to text.
for name in look look-background; do
    HOME="$abs" soffice --headless --convert-to pdf --outdir "$out" "$out/$name.rtf" >"$out/soffice-$name.log" 2>&1
    pdftoppm -png -r 80 -singlefile "$out/$name.pdf" "$out/$name-rtf"
    pdftotext -layout "$out/$name.pdf" "$out/$name.txt"
done
rm -rf "$abs/chromium-profile"

# Every line of the fixture (blanks folded) must be found in the DOM's text and in the PDFs' text.
python3 - "$fixture" "$out" <<'PY'
import html, re, sys
fixture, out = sys.argv[1], sys.argv[2]
def fold(s):
    return re.sub(r"\s+", " ", s).strip()
lines = [fold(l) for l in open(fixture, "rb").read().decode("cp1251").split("\r\n") if l.strip()]
dom = open(f"{out}/look-dom.html", encoding="utf-8").read()
pre = re.search(r"<pre>(.*)</pre>", dom, re.S)
dom_text = fold(html.unescape(re.sub(r"<[^>]*>", "", pre.group(1) if pre else "")))
failed = 0
for name, text in [("HTML (Chromium DOM)", dom_text)] + [
        (f"RTF {n} (pdftotext)", fold(open(f"{out}/{n}.txt", encoding="utf-8").read()))
        for n in ("look", "look-background")]:
    missing = [l for l in lines if l not in text]
    for l in missing:
        print(f"{name}: missing line: {l}")
    failed += len(missing)
    print(f"{name}: {len(lines) - len(missing)} of {len(lines)} lines found")
sys.exit(1 if failed else 0)
PY
echo "look checks passed; pictures in $out: look-html.png look-background-html.png look-rtf.png look-background-rtf.png"
