#!/bin/sh
# cadhost.exe under Wine saves an edited drawing: the new value is in the
# file (read back by ezdxf), the old file is the .bak byte for byte, and
# nothing else changed; a save it must refuse (the drawing read-only)
# fails, says so, and leaves the drawing and its .bak byte-identical.
# usage: wine_save_check.sh WINE-RUN CADHOST.EXE EXAMPLES-DIR PYTHON READ-ATTRIBS.PY
set -eu
wine_run=$1 cadhost=$2 examples=$3 python=$4 read_attribs=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/cadhost-wine-save.XXXXXX")
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cd "$work"
cp "$examples/drawings/A-101.dxf" A-101.dxf
cp A-101.dxf original.dxf

status=0
"$wine_run" "$cadhost" --set-attribute 'ZDWGNO=A-101改' --save 1 A-101.dxf >out.txt 2>&1 || status=$?
cat out.txt
[ "$status" -eq 0 ] || fail "the save ended with $status"
grep -q '^done: save 1: ' out.txt || fail "no confirmed save"
cmp -s A-101.bak original.dxf || fail "A-101.bak is not the drawing as it was"
"$python" "$read_attribs" A-101.dxf >attribs.txt
grep -q 'A-101改' attribs.txt || fail "ezdxf does not read the new value back"
# One value line changed, every other line as it was.
changed=$(diff original.dxf A-101.dxf | grep -c '^>' || true)
[ "$changed" -eq 1 ] || fail "$changed lines changed, not 1"

cp A-101.dxf saved.dxf
cp A-101.bak saved.bak
chmod a-w A-101.dxf
status=0
"$wine_run" "$cadhost" --set-attribute 'ZDWGNO=never' --save 1 A-101.dxf >refused.txt 2>&1 || status=$?
cat refused.txt
[ "$status" -eq 1 ] || fail "the refused save ended with $status, not 1"
grep -q '^failed: save 1: ' refused.txt || fail "the refusal is not reported"
cmp -s A-101.dxf saved.dxf || fail "the refused save changed the drawing"
cmp -s A-101.bak saved.bak || fail "the refused save changed the .bak"
leftover=$(ls -A | grep -v -x -e A-101.dxf -e A-101.bak -e original.dxf -e saved.dxf -e saved.bak \
  -e out.txt -e attribs.txt -e refused.txt || true)
[ -z "$leftover" ] || fail "files left beside the drawing: $leftover"
echo "saved, and refused a save, as the host said"
