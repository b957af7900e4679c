#!/bin/sh
# The portable folder as a user unzips it: a copy of build-windows/dist/tarnwick
# run under Wine with nothing but its own files (no path to the build's Qt or
# mingw-w64 DLLs). tarnwick.exe saves a picture of each page (the windows
# platform plugin, its style, Qt's Japanese texts through qt.conf), and
# cadhost.exe plots a sample drawing of the folder's examples to PDF (its
# minimal platform plugin), which is measured here. A program that waits
# (a message box no one sees) is cut off.
# usage: portable_check.sh DIST-FOLDER
set -eu
dist=$1
if [ -z "${WINEPREFIX:-}" ] || [ ! -d "$WINEPREFIX/drive_c" ]; then
  echo "no Wine prefix for the run: run the Windows tests with scripts/windows/test" >&2
  exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-portable.XXXXXX")
mkdir -m 0700 "$work/home" "$work/tmp"
HOME=$work/home TMPDIR=$work/tmp WINEDEBUG=${TARNWICK_WINEDEBUG:--all} WINEDLLOVERRIDES='mscoree,mshtml='
export HOME TMPDIR WINEDEBUG WINEDLLOVERRIDES
unset WINEPATH
cleanup() {
  wineserver -w 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
fail() { echo "FAIL: $*" >&2; exit 1; }

cp -r "$dist" "$work/tarnwick"
cd "$work/tarnwick"

timeout 60 wine tarnwick.exe --version >version.txt 2>&1 || fail "tarnwick.exe --version: $(cat version.txt)"
grep -q '^tarnwick ' version.txt || fail "tarnwick.exe --version printed $(cat version.txt)"

status=0
timeout 120 wine tarnwick.exe --screenshots 'shots' >shots.txt 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "tarnwick.exe --screenshots ended with $status: $(cat shots.txt)"
for page in 1 2 3; do
  [ -s "shots/tarnwick-page$page.png" ] || fail "no picture of page $page"
done

answers=$(printf 'PLOT\rY\rmodel\rPDF\rA3\rM\rL\rN\rL\r1:1\rC\rY\rmonochrome.ctb\rY\rA\rN\rN\rY\r')
status=0
timeout 120 wine cadhost.exe --plot-styles 'examples\plotstyles' --command "$answers" 'examples\drawings\A-101.dxf' \
  >plot.txt 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "cadhost.exe ended with $status: $(cat plot.txt)"
pdf=examples/drawings/A-101-Model.pdf
[ -f "$pdf" ] || fail "no $pdf: $(cat plot.txt)"
qpdf --check "$pdf" >/dev/null || fail "qpdf --check finds $pdf broken"
pdftotext "$pdf" - | grep -q 特記事項 || fail "the plot lacks its Japanese text"
echo "the portable folder runs on its own: pictures of 3 pages, a plot of A-101 with its Japanese text"
