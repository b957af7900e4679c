#!/bin/sh
# The two programs over COM under Wine, as a user runs them: cadhost.exe
# --register, then cadhost.exe serving copies of the sample drawings until
# Ctrl+C, and tarnwick.exe's list, choices, plot to the host's PDF device,
# export and update --save against it; with no host serving (stopped, then
# unregistered) tarnwick.exe list fails with the not-running message. The
# PDFs and the saved drawing are measured here, natively (qpdf, poppler,
# ezdxf cannot run inside a Windows process).
# usage: wine_programs_check.sh WINE-PATH CADHOST.EXE TARNWICK.EXE EXAMPLES-DIR PYTHON READ-ATTRIBS.PY
# Runs in the run's prefix (WINEPREFIX), every Windows program with one home
# and temporary folder of its own: Wine's server is found through them, and
# the programs must share one (its registry, its running object table).
set -eu
wine_path=$1 cadhost=$2 tarnwick=$3 examples=$4 python=$5 read_attribs=$6
if [ -z "${WINEPREFIX:-}" ] || [ ! -d "$WINEPREFIX/drive_c" ]; then
  echo "no Wine prefix for the run: run the Windows tests with scripts/windows/test" >&2
  exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-com-programs.XXXXXX")
mkdir -m 0700 "$work/home" "$work/tmp" "$work/runtime"
HOME=$work/home TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config
XDG_STATE_HOME=$work/home/.local/state XDG_DATA_HOME=$work/home/.local/share XDG_CACHE_HOME=$work/home/.cache
WINEPATH=$wine_path WINEDEBUG=${TARNWICK_WINEDEBUG:--all} WINEDLLOVERRIDES='mscoree,mshtml='
export HOME TMPDIR XDG_RUNTIME_DIR XDG_CONFIG_HOME XDG_STATE_HOME XDG_DATA_HOME XDG_CACHE_HOME
export WINEPATH WINEDEBUG WINEDLLOVERRIDES
unset DBUS_SESSION_BUS_ADDRESS
host=
registered=
# The serving host is ended by its Ctrl+C (Wine turns SIGINT into it) and,
# should it not end, killed; the registration goes too, and this
# environment's Wine server is waited for. Nothing stays behind.
stop_host() {
  [ -n "$host" ] || return 0
  kill -INT "$host" 2>/dev/null || true
  for _ in $(seq 1 300); do
    kill -0 "$host" 2>/dev/null || break
    sleep 0.1
  done
  stopped=
  if kill -0 "$host" 2>/dev/null; then
    kill -KILL "$host" 2>/dev/null || true
    echo "FAIL: cadhost.exe did not end within 30 s of its Ctrl+C" >&2
    stopped=killed
  fi
  status=0
  wait "$host" || status=$?
  stopped=${stopped:-$status}
  host=
}
cleanup() {
  stop_host
  [ -z "$registered" ] || wine "$cadhost" --unregister >/dev/null 2>&1 || true
  wineserver -w 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
fail() { echo "FAIL: $*" >&2; exit 1; }
ms() { date +%s%3N; }

mkdir "$work/drawings"
cp "$examples"/drawings/*.dxf "$work/drawings/"
cp "$examples"/drawings/*.dxf "$work/"
# tarnwick.exe reads its definition file beside itself.
cp "$tarnwick" "$work/tarnwick.exe"
cp "$examples/Tarnwick.tsv" "$work/tarnwick.tsv"
cd "$work"
names=$(cd drawings && ls *.dxf)
run() { wine "$work/tarnwick.exe" "$@"; }
# Its COM calls (TARNWICK_TIMINGS=1 has it count them on standard error).
calls() { grep -o 'count round-trips: [0-9]*' "$1" | grep -o '[0-9]*$' || echo '?'; }
TARNWICK_TIMINGS=1
export TARNWICK_TIMINGS

# Registering is an act of its own, and --help says how; started by COM
# (LocalServer32 gives -Embedding) it serves nothing.
wine "$cadhost" --help >help.txt 2>&1 || fail "--help failed"
grep -q -- '--register' help.txt && grep -q -- '--unregister' help.txt || fail "--help names no registration"
for args in '--register A-101.dxf' '--register --unregister' '--unregister --save 1' '-Embedding'; do
  status=0
  wine "$cadhost" $args >usage.txt 2>&1 || status=$?
  [ "$status" -eq 2 ] || { cat usage.txt; fail "cadhost.exe $args ended with $status, not 2"; }
done

registered=yes
wine "$cadhost" --register >register.txt 2>&1 || { cat register.txt; fail "--register failed"; }
cat register.txt
grep -q 'BricscadApp.AcadApplication' register.txt || fail "--register does not say what it registered"

# Registered, nothing served yet: not running.
status=0
run list >none.txt 2>none.err || status=$?
[ "$status" -eq 1 ] && grep -q 'が動いていません' none.err || { cat none.err; fail "list without a host gave $status"; }

started=$(ms)
(cd drawings && exec wine "$cadhost" --plot-styles "$examples/plotstyles" $names) >host.out 2>host.err &
host=$!
for _ in $(seq 1 600); do
  grep -q '^ready$' host.out 2>/dev/null && break
  kill -0 "$host" 2>/dev/null || { cat host.out host.err; fail "cadhost.exe ended before it served"; }
  sleep 0.1
done
grep -q '^ready$' host.out || fail "cadhost.exe did not say ready within a minute"
echo "cadhost.exe ready after $(( $(ms) - started )) ms"

# list: every drawing served, with the title block values (Japanese ones too).
t=$(ms)
run list >list.txt 2>list.err || { cat list.err; fail "list failed"; }
echo "list: $(( $(ms) - t )) ms, $(calls list.err) COM calls"
cat list.txt
rows=$(tail -n +2 list.txt | wc -l)
[ "$rows" -eq "$(echo "$names" | wc -l)" ] || fail "list printed $rows rows"
for name in $names; do
  grep -q "	$name	" list.txt || fail "list lacks $name"
done
grep -q '	A-101\.dxf	.*	配置図	2024/04/01	山田 太郎	' list.txt || fail "list lacks A-101's title values"

run choices >choices.txt 2>&1 || { cat choices.txt; fail "choices failed"; }
grep -q '^printer	PDF	' choices.txt || fail "choices offers no PDF device"

# plot to the host's PDF device: a PDF beside each drawing, as the host said.
t=$(ms)
run plot --printer PDF --style monochrome.ctb --all >plot.txt 2>plot.err || { cat plot.txt plot.err; fail "plot failed"; }
echo "plot of $rows drawings: $(( $(ms) - t )) ms, $(calls plot.err) COM calls"
for name in $names; do
  base=${name%.dxf}
  pdf=drawings/$base-Model.pdf
  grep -q "^$name	done	written to .*$base-Model\\.pdf" plot.txt || fail "no confirmed plot of $name"
  [ -f "$pdf" ] || fail "no $pdf beside the drawing"
  [ "$(head -c 5 "$pdf")" = '%PDF-' ] || fail "$pdf is no PDF"
  qpdf --check "$pdf" >/dev/null || fail "qpdf --check finds $pdf broken"
done
pdftotext drawings/A-101-Model.pdf A-101.txt
grep -q 配置図 A-101.txt || fail "A-101's plot lacks its title"
pdftoppm -r 20 -gray drawings/A-102-Model.pdf page
"$python" - page-1.pgm <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
parts = data.split(maxsplit=4)
w, h, pixels = int(parts[1]), int(parts[2]), parts[4]
dark = sum(1 for p in pixels if p < 128)
if not 0.002 * w * h < dark < 0.5 * w * h:
    sys.exit(f"FAIL: {dark} dark pixels of {w * h}")
print(f"ink: {dark} dark pixels of {w}x{h}")
PY

# export, one value edited, update --save: that value and nothing else
# changes, the drawing as it was is its .bak, the others are untouched.
run export grid.tsv >export.txt 2>&1 || { cat export.txt; fail "export failed"; }
grep -q '	A-102\.dxf	.*	1階平面図	' grid.tsv || fail "export lacks A-102's title"
sed 's/	1階平面図	/	1階平面図 改訂	/' grid.tsv >edited.tsv
t=$(ms)
run update edited.tsv --save >update.txt 2>update.err || { cat update.txt update.err; fail "update failed"; }
echo "update --save: $(( $(ms) - t )) ms, $(calls update.err) COM calls"
cat update.txt
grep -q '^A-102\.dxf	done	ZTITLE: 1階平面図 → 1階平面図 改訂' update.txt || fail "no confirmed change of A-102"
grep -q '^saved	.*A-102\.dxf' update.txt || fail "no confirmed save of A-102"
cmp -s drawings/A-102.bak A-102.dxf || fail "A-102.bak is not the drawing as it was"
changed=$(diff A-102.dxf drawings/A-102.dxf | grep -c '^>' || true)
[ "$changed" -eq 1 ] || fail "$changed lines of A-102 changed, not 1"
diff A-102.dxf drawings/A-102.dxf | grep -q '^> 1階平面図 改訂' || fail "the changed line is not the new title"
"$python" "$read_attribs" drawings/A-102.dxf | grep -q '"ZTITLE", "1階平面図 改訂"' || fail "ezdxf does not read the new title"
for name in $names; do
  [ "$name" = A-102.dxf ] && continue
  cmp -s "$name" "drawings/$name" || fail "$name changed"
  [ ! -e "drawings/${name%.dxf}.bak" ] || fail "$name got a .bak"
done

# Ctrl+C ends the host cleanly and takes it out of the running object table.
t=$(ms)
stop_host
echo "cadhost.exe ended $(( $(ms) - t )) ms after its Ctrl+C, exit code $stopped"
[ "$stopped" = 0 ] || { cat host.out host.err; fail "cadhost.exe ended with $stopped"; }
status=0
run list >gone.txt 2>gone.err || status=$?
[ "$status" -eq 1 ] && grep -q 'が動いていません' gone.err || { cat gone.err; fail "list after the host ended gave $status"; }

wine "$cadhost" --unregister >unregister.txt 2>&1 || { cat unregister.txt; fail "--unregister failed"; }
registered=
status=0
run list >unknown.txt 2>unknown.err || status=$?
[ "$status" -eq 1 ] && grep -q '登録されていません' unknown.err || { cat unknown.err; fail "list unregistered gave $status"; }
echo "served, listed, plotted, updated and stopped as the host said"
