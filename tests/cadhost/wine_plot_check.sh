#!/bin/sh
# cadhost.exe under Wine answers --help, and plots a Japanese A3 sample
# sheet to PDF through the PLOT answers a batch plot sends; the PDF is then
# measured here, natively, with poppler: its Japanese words (pdftotext), its
# fonts all embedded with a Japanese one among them (pdffonts), ink where the
# sheet has lines (pdftoppm), well formed (qpdf --check).
# usage: wine_plot_check.sh WINE-RUN CADHOST.EXE EXAMPLES-DIR
set -eu
wine_run=$1 cadhost=$2 examples=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/cadhost-wine-plot.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Its help goes to standard output (not a message box nobody sees), a
# wrong option to standard error with exit code 2.
"$wine_run" "$cadhost" --help >"$work/help.txt" 2>&1 || fail "--help failed"
grep -q -- '--command <TEXT>' "$work/help.txt" || fail "--help does not name --command"
status=0
"$wine_run" "$cadhost" --no-such-option >/dev/null 2>"$work/usage.txt" || status=$?
[ "$status" -eq 2 ] && grep -q "no-such-option" "$work/usage.txt" || fail "a wrong option gave $status"

cp "$examples/drawings/A-101.dxf" "$work/A-101.dxf"
answers=$(printf 'PLOT\rY\rmodel\rPDF\rA3\rM\rL\rN\rL\r1:1\rC\rY\rmonochrome.ctb\rY\rA\rN\rN\rY\r')
cd "$work"
status=0
"$wine_run" "$cadhost" --plot-styles "$examples/plotstyles" --command "$answers" A-101.dxf >out.txt 2>err.txt || status=$?
cat out.txt err.txt
[ "$status" -eq 0 ] || fail "cadhost.exe ended with $status"
grep -q '^done: PLOT: written to .*A-101-Model\.pdf$' out.txt || fail "no confirmed plot in its output"
pdf=$work/A-101-Model.pdf
[ -f "$pdf" ] || fail "no A-101-Model.pdf beside the drawing"

qpdf --check "$pdf" >/dev/null || fail "qpdf --check finds the PDF broken"
pdftotext -layout "$pdf" words.txt
for word in 特記事項 敷地面積 計画建物 隣地境界線; do
  grep -q "$word" words.txt || fail "the page lacks the text $word"
done
pdffonts "$pdf" >fonts.txt
cat fonts.txt
# Every font embedded (column "emb" is yes), one of them Japanese.
awk 'NR > 2 && $(NF-4) != "yes" { bad = 1 } END { exit bad }' fonts.txt || fail "a font is not embedded"
grep -Eq 'IPA|Noto Sans CJK|Noto Serif CJK|Gothic|Mincho|Meiryo' fonts.txt || fail "no Japanese font in the PDF"

# Ink: the sheet's border runs round the page at about 10 mm; the middle of
# each edge band is dark somewhere, the page as a whole mostly white.
pdftoppm -r 30 -gray "$pdf" page
python3 - page-1.pgm <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
parts = data.split(maxsplit=4)
w, h, pixels = int(parts[1]), int(parts[2]), parts[4]
dark = lambda x, y: pixels[y * w + x] < 128
total = sum(1 for p in pixels if p < 128)
if not 0.002 * w * h < total < 0.5 * w * h:
    sys.exit(f"FAIL: {total} dark pixels of {w * h}")
band = max(2, w // 20)
edges = {
    'left': [(x, h // 2) for x in range(band)], 'right': [(w - 1 - x, h // 2) for x in range(band)],
    'top': [(w // 2, y) for y in range(band)], 'bottom': [(w // 2, h - 1 - y) for y in range(band)],
}
for name, points in edges.items():
    if not any(dark(x, y) for x, y in points):
        sys.exit(f"FAIL: no border line near the {name} edge")
print(f"ink: {total} dark pixels of {w}x{h}")
PY
echo "plotted and measured: $pdf"
