#!/usr/bin/env python3
"""Writes DXF drawings with title blocks for Tarnwick's tests and demo.

    make-drawings.py OUTDIR             test drawings and OUTDIR/expected.json
    make-drawings.py --examples DIR     demo drawings, DIR/drawings, DIR/other, DIR/Tarnwick.tsv
    make-drawings.py --big N FILE       one drawing with N model space entities, for timing

expected.json holds, for each test drawing, what a reader must find: header
values and the model space entities in file order with their attributes and
the raw bytes of each attribute value line. It comes from reading the drawing
back with ezdxf (an independent reader), except for the drawing written here
by hand, whose content is known.
"""

import argparse
import json
import os
import re
import sys

try:
    import ezdxf
    from ezdxf.recover import bytes_loader
except ImportError:  # pragma: no cover
    sys.exit("make-drawings.py needs ezdxf (Debian package python3-ezdxf)")

# Same content on every run: fixed dates and GUIDs in the header.
ezdxf.options.write_fixed_meta_data_for_testing = True

TITLE_TAGS = ["ZSHEET", "ZITEM9", "ZTITLE", "ZDATE", "ZDRAWN", "ZSCALE"]

ENCODINGS = {"cp932": "CP932", "cp1252": "CP1252"}


# ---------------------------------------------------------------- building


def new_drawing(version, limmin=(0, 0), limmax=(420, 297), encoding=None, title_block=None):
    doc = ezdxf.new(version)
    if encoding:
        doc.encoding = encoding  # also sets $DWGCODEPAGE
    # ezdxf copies the model space layout's limits to the header on saving.
    doc.header["$LIMMIN"] = limmin
    doc.header["$LIMMAX"] = limmax
    if version != "R12":
        doc.modelspace().dxf.limmin = limmin
        doc.modelspace().dxf.limmax = limmax
    for name, color in (("FRAME", 7), ("TEXT", 3), ("WALL", 1)):
        doc.layers.add(name, color=color)
    (title_block or add_title_block)(doc)
    add_north_block(doc)
    return doc


def add_rect(layout, points, layer):
    """Closed outline: LWPOLYLINE where the version has it, else POLYLINE."""
    if layout.doc.dxfversion > "AC1009":
        layout.add_lwpolyline(points, close=True, dxfattribs={"layer": layer})
    else:
        layout.add_polyline2d(points, close=True, dxfattribs={"layer": layer})


def add_title_block(doc):
    """Block TITLE: a frame with one attribute definition per title field."""
    block = doc.blocks.new("TITLE")
    add_rect(block, [(0, 0), (180, 0), (180, 50), (0, 50)], "FRAME")
    block.add_line((0, 25), (180, 25), dxfattribs={"layer": "FRAME"})
    prompts = {"ZSHEET": "Sheet", "ZITEM9": "Page", "ZTITLE": "Title",
               "ZDATE": "Date", "ZDRAWN": "Drawn by", "ZSCALE": "Scale"}
    for i, tag in enumerate(TITLE_TAGS):
        block.add_attdef(tag, insert=(5 + 30 * i, 5), text="",
                         dxfattribs={"height": 3.5, "prompt": prompts[tag]})


def add_north_block(doc):
    """Block NORTH: plain geometry without attributes."""
    block = doc.blocks.new("NORTH")
    block.add_circle((0, 0), radius=10)
    block.add_line((0, -10), (0, 12))
    block.add_text("N", dxfattribs={"height": 5, "insert": (-2, 13)})


def add_title(layout, values, insert=(235, 5), extra=()):
    """INSERT of TITLE with ATTRIBs; extra adds (tag, value) pairs after them."""
    ref = layout.add_blockref("TITLE", insert, dxfattribs={"layer": "FRAME"})
    ref.add_auto_attribs(values)
    for tag, value in extra:
        ref.add_attrib(tag, value, insert=(insert[0] + 5, insert[1] + 40))
    return ref


def add_plan(layout, x=20, y=60, w=200, h=150):
    """A little floor plan: walls, a column, an arc door swing, a label."""
    add_rect(layout, [(x, y), (x + w, y), (x + w, y + h), (x, y + h)], "WALL")
    layout.add_line((x + w / 2, y), (x + w / 2, y + h), dxfattribs={"layer": "WALL"})
    layout.add_circle((x + 30, y + 30), radius=4)
    layout.add_arc((x + w / 2, y + 40), radius=20, start_angle=0, end_angle=90)


# ---------------------------------------------------------------- test drawings


def drawing_titleblocks(path):
    """R2010 (UTF-8): the main case with all kinds of model space content."""
    doc = new_drawing("R2010", limmin=(100, 100), limmax=(520, 397))
    doc.layers.add("図枠")
    msp = doc.modelspace()
    add_plan(msp)
    msp.add_text("PLAN 1:100", dxfattribs={"layer": "TEXT", "height": 5, "insert": (20, 220)})
    add_title(msp, {"ZSHEET": "10", "ZITEM9": "3", "ZTITLE": "1階平面図",
                    "ZDATE": "2024/04/01", "ZDRAWN": "山田 太郎", "ZSCALE": "1:100"})
    msp.add_blockref("NORTH", (380, 250))
    msp.add_mtext("地下 Basement\\Pnotes", dxfattribs={"layer": "TEXT", "insert": (20, 240)})
    # A multiple insert of TITLE: 2 rows, 3 columns.
    grid = add_title(msp, {"ZSHEET": "M1", "ZITEM9": "9", "ZTITLE": "grid"}, insert=(600, 0))
    grid.grid(size=(2, 3), spacing=(60, 200))
    # Repeated tags in one block reference, the second one on layer 図枠.
    dup = add_title(msp, {"ZSHEET": "1", "ZITEM9": "2"}, insert=(900, 0),
                    extra=[("ZSHEET", "1-bis"), ("ZTITLE", "second title")])
    dup.dxf.layer = "図枠"
    # Blanks around a value are part of it.
    add_title(msp, {"ZSHEET": "  A-1  ", "ZITEM9": "", "ZTITLE": "立面図 (東)"},
              insert=(1200, 0))
    msp.add_point((5, 5))
    # Extended data and an extension dictionary must not disturb the reader.
    line = msp.add_line((0, 0), (10, 10), dxfattribs={"layer": "図枠"})
    line.set_xdata("TARNWICK", [(1000, "note"), (1070, 70), (1002, "{"), (1000, "x"), (1002, "}")])
    line.new_extension_dict()
    # Paper space: must not show up in model space.
    psp = doc.layout("Layout1")
    psp.add_text("PAPER ONLY", dxfattribs={"height": 5})
    add_title(psp, {"ZSHEET": "P1", "ZTITLE": "paper title"})
    psp.add_line((0, 0), (100, 100))
    doc.saveas(path)
    # Escapes in a UTF-8 drawing: ezdxf writes the characters themselves, so
    # put escapes in by hand after saving.
    with open(path, "rb") as f:
        data = f.read()
    marker = "立面図 (東)".encode("utf-8")
    assert data.count(marker) == 1
    data = data.replace(marker, b"\\U+7ACB\\U+9762\\U+56f3 (\\U+6771)")
    with open(path, "wb") as f:
        f.write(data)


def drawing_cp932(path):
    """R2000 with $DWGCODEPAGE ANSI_932: Shift-JIS bytes in the file."""
    doc = new_drawing("R2000", encoding="cp932")
    doc.layers.add("寸法")
    msp = doc.modelspace()
    add_plan(msp)
    # "ソ" and "表" end in byte 0x5C, the backslash: a decoder that looks for
    # escapes before decoding breaks them.
    add_title(msp, {"ZSHEET": "9", "ZITEM9": "1", "ZTITLE": "配置図 ソフト表",
                    "ZDATE": "令和6年4月1日", "ZDRAWN": "佐藤 花子", "ZSCALE": "１：２００"})
    msp.add_text("寸法 ①", dxfattribs={"layer": "寸法", "height": 3})
    # "€" has no Shift-JIS code: ezdxf writes it as an escape.
    add_title(msp, {"ZSHEET": "10", "ZITEM9": "2", "ZTITLE": "価格 €5"}, insert=(235, 80))
    doc.layout("Layout1").add_text("用紙")
    doc.saveas(path)
    with open(path, "rb") as f:
        data = f.read()
    assert "配置図 ソフト表".encode("cp932") in data, "ezdxf did not write CP932"


def drawing_r12(path):
    """R12 written by ezdxf: handles present, POLYLINE with VERTEX/SEQEND."""
    doc = new_drawing("R12", limmin=(-50, -25), limmax=(370, 272))
    msp = doc.modelspace()
    msp.add_polyline2d([(0, 0), (100, 0), (100, 50)], dxfattribs={"layer": "WALL"})
    msp.add_polyline3d([(0, 0, 0), (10, 10, 10)])
    add_title(msp, {"ZSHEET": "3", "ZITEM9": "1", "ZTITLE": "Façade", "ZDRAWN": "Zoë"})
    msp.add_circle((50, 50), 10)
    doc.layout("Layout1").add_text("paper")
    doc.saveas(path)


def drawing_empty(path):
    """R2018 with nothing in model space but something on paper."""
    doc = new_drawing("R2018")
    doc.layout("Layout1").add_text("only on paper")
    doc.saveas(path)


def drawing_r2018_titles(path):
    """R2018 (UTF-8) with one small title block, for saving values back."""
    doc = new_drawing("R2018")
    msp = doc.modelspace()
    msp.add_line((0, 0), (420, 297))
    add_title(msp, {"ZSHEET": "7", "ZTITLE": "断面図 A-A", "ZDATE": "2024/05/01"})
    doc.saveas(path)


R12_BY_HAND = [
    # (group code line as written, value); codes padded the old way, some
    # with blanks after them too.
    ("999", "written by hand: R12 without handles"),
    ("  0", "SECTION"), ("  2", "HEADER"),
    ("  9", "$ACADVER"), ("  1", "AC1009"),
    ("  9", "$DWGCODEPAGE"), ("  3", "ANSI_1252"),
    ("  9", "$LIMMIN"), (" 10", "-10.5"), (" 20", "0.0"),
    ("  9", "$LIMMAX"), (" 10", "1189.0"), (" 20", "841.0"),
    ("  0", "ENDSEC"),
    ("  0", "SECTION"), ("  2", "BLOCKS"),
    ("  0", "BLOCK"), ("  8", "0"), ("  2", "TITLE"), (" 70", "     2"),
    (" 10", "0.0"), (" 20", "0.0"), (" 30", "0.0"), ("  3", "TITLE"),
    ("  0", "LINE"), ("  8", "0"), (" 10", "0.0"), (" 20", "0.0"), (" 11", "180.0"), (" 21", "0.0"),
    ("  0", "ATTDEF"), ("  8", "0"), (" 10", "5.0"), (" 20", "5.0"), (" 40", "3.5"),
    ("  1", ""), ("  3", "Sheet"), ("  2", "ZSHEET"), (" 70", "     0"),
    ("  0", "ENDBLK"), ("  8", "0"),
    ("  0", "ENDSEC"),
    ("  0", "SECTION"), ("  2", "ENTITIES"),
    ("  0", "LINE"), ("  8", "WALL"), (" 10", "0.0"), (" 20", "0.0"), (" 11", "10.0"), (" 21", "0.0"),
    ("  0", "INSERT"), ("  8", "0"), (" 66", "     1"), ("  2", "TITLE"),
    (" 10", "200.0"), (" 20", "10.0"),
    ("  0", "ATTRIB"), ("  8", "0"), (" 10", "205.0"), (" 20", "15.0"), (" 40", "3.5"),
    ("  1", "Café crème"), ("  2", "ZTITLE"), (" 70", "     0"),
    ("  0", "ATTRIB"), ("  8", "0"), (" 10", "205.0"), (" 20", "20.0"), (" 40", "3.5"),
    ("  1", "\\U+56F3\\U+9762 No.7"), ("  2", "ZSHEET"),
    ("  0", "ATTRIB"), ("  8", "0"), (" 10", "205.0"), (" 20", "25.0"), (" 40", "3.5"),
    ("  1", ""), ("  2", "ZDATE"),
    ("  0 ", "ATTRIB"), ("  8", "0"), (" 10", "205.0"), (" 20", "30.0"), (" 40", "3.5"),
    ("  2", "ZNOTE"),
    ("  0", "SEQEND"), ("  8", "0"),
    ("  0", "POLYLINE"), ("  8", "WALL"), (" 66", "     1"), (" 70", "     1"),
    ("  0", "VERTEX"), ("  8", "WALL"), (" 10", "0.0"), (" 20", "0.0"),
    ("  0", "VERTEX"), ("  8", "WALL"), (" 10", "50.0"), (" 20", "0.0"),
    ("  0", "SEQEND"), ("  8", "WALL"),
    ("  0", "TEXT"), (" 67", "     1"), ("  8", "0"), (" 10", "0.0"), (" 20", "0.0"),
    (" 40", "2.5"), ("  1", "on paper"),
    ("  0", "INSERT"), (" 67", "     1"), ("  8", "0"), (" 66", "     1"), ("  2", "TITLE"),
    (" 10", "0.0"), (" 20", "0.0"),
    ("  0", "ATTRIB"), (" 67", "     1"), ("  8", "0"), (" 10", "0.0"), (" 20", "0.0"),
    (" 40", "2.5"), ("  1", "paper sheet"), ("  2", "ZSHEET"),
    ("  0", "SEQEND"), (" 67", "     1"), ("  8", "0"),
    ("  0", "CIRCLE"), ("  8", "0"), (" 10 ", "5.0"), (" 20", "5.0"), (" 40", "2.0"),
    ("  0", "ENDSEC"),
    ("  0", "EOF"),
]


def drawing_r12_by_hand(path):
    """Written line by line: CR LF, padded group codes, no handles, CP1252, escapes."""
    with open(path, "wb") as f:
        for code, value in R12_BY_HAND:
            f.write(code.encode("ascii") + b"\r\n" + value.encode("cp1252") + b"\r\n")
    truth = {
        "acadver": "AC1009", "codepage": "ANSI_1252", "encoding": "CP1252",
        "limmin": [-10.5, 0.0], "limmax": [1189.0, 841.0],
        "entities": [
            entity("LINE", None, "WALL"),
            entity("INSERT", None, "0", block="TITLE", follow=True, attribs=[
                attrib("ZTITLE", "Café crème", "Café crème".encode("cp1252")),
                attrib("ZSHEET", "図面 No.7", b"\\U+56F3\\U+9762 No.7"),
                attrib("ZDATE", "", b""),
                attrib("ZNOTE", "", None),
            ]),
            entity("POLYLINE", None, "WALL"),
            entity("CIRCLE", None, "0"),
        ],
    }
    doc = ezdxf.readfile(path)  # the hand-written file must be valid DXF
    assert len(doc.modelspace()) == len(truth["entities"]), len(doc.modelspace())
    return truth


# ---------------------------------------------------------------- ground truth


def entity(type_, handle, layer, block="", cols=1, rows=1, follow=False, attribs=()):
    return {"type": type_, "handle": handle, "layer": layer, "block": block,
            "cols": cols, "rows": rows, "attribs_follow": follow, "attribs": list(attribs)}


def attrib(tag, text, raw):
    return {"tag": tag, "text": text, "raw": None if raw is None else raw.hex()}


ESCAPE = re.compile(r"\\U\+([0-9A-Fa-f]{8}|[0-9A-Fa-f]{4})")


def unescape(text):
    """\\U+XXXX escapes of either case, and ezdxf's eight-digit form; ezdxf
    0.18 itself decodes only upper-case ones and not those it writes."""
    def repl(m):
        digits = m.group(1)
        if len(digits) == 8 and not 0x10000 <= int(digits, 16) <= 0x10FFFF:
            return chr(int(digits[:4], 16)) + digits[4:]
        return chr(int(digits, 16))
    return ESCAPE.sub(repl, text)


def raw_attrib_values(path):
    """Raw bytes of group 1 of every ATTRIB in ENTITIES, by handle."""
    values = {}
    section = record = None
    current = {}
    embedded = False
    with open(path, "rb") as f:
        for tag in bytes_loader(f):
            if tag.code == 0:
                if record == b"ATTRIB" and 5 in current:
                    values[current[5].decode()] = current.get(1)
                record, current, embedded = tag.value.strip(), {}, False
                continue
            if record == b"SECTION" and tag.code == 2:
                section = tag.value.strip()
            if section == b"ENTITIES" and record == b"ATTRIB" and not embedded:
                embedded = tag.code == 101
                current.setdefault(tag.code, tag.value)
    return values


def truth_from_ezdxf(path, encoding):
    doc = ezdxf.readfile(path)
    raw = raw_attrib_values(path)
    entities = []
    for e in doc.modelspace():
        item = entity(e.dxftype(), e.dxf.handle, e.dxf.layer)
        if e.dxftype() == "INSERT":
            item["block"] = e.dxf.name
            item["cols"] = e.dxf.get("column_count", 1)
            item["rows"] = e.dxf.get("row_count", 1)
            item["attribs_follow"] = bool(e.attribs)
            item["attribs"] = [attrib(a.dxf.tag, unescape(a.dxf.text), raw[a.dxf.handle])
                               for a in e.attribs]
        entities.append(item)
    return {
        "acadver": doc.header["$ACADVER"],
        "codepage": doc.header.get("$DWGCODEPAGE", ""),
        "encoding": encoding,
        "limmin": list(doc.header["$LIMMIN"])[:2],
        "limmax": list(doc.header["$LIMMAX"])[:2],
        "entities": entities,
    }


def make_test_drawings(outdir):
    os.makedirs(outdir, exist_ok=True)
    expected = {}
    for name, make, encoding in (
            ("titleblocks_r2010.dxf", drawing_titleblocks, "UTF-8"),
            ("cp932_r2000.dxf", drawing_cp932, "CP932"),
            ("ezdxf_r12.dxf", drawing_r12, "CP1252"),
            ("empty_r2018.dxf", drawing_empty, "UTF-8"),
            ("titles_r2018.dxf", drawing_r2018_titles, "UTF-8")):
        path = os.path.join(outdir, name)
        make(path)
        expected[name] = truth_from_ezdxf(path, encoding)
    name = "r12_by_hand.dxf"
    expected[name] = drawing_r12_by_hand(os.path.join(outdir, name))
    with open(os.path.join(outdir, "expected.json"), "w", encoding="utf-8") as f:
        json.dump(expected, f, ensure_ascii=False, indent=1)


# ---------------------------------------------------------------- demo drawings

PROJECT = [
    # file, sheet, page, title, date, drawn by, scale, how the sheet is drawn;
    # sheets 9 and 10 show that sorting them as text puts "10" first.
    ("A-101", "1", "1", "配置図", "2024/04/01", "山田 太郎", "1:200", "site"),
    ("A-102", "2", "2", "1階平面図", "2024/04/03", "山田 太郎", "1:100", "plan1"),
    ("A-103", "3", "3", "2階平面図", "2024/04/03", "佐藤 花子", "1:100", "plan2"),
    ("A-104", "9", "4", "立面図", "2024/04/10", "佐藤 花子", "1:100", "elevations"),
    ("A-105", "10", "5", "断面図", "2024/04/12", "鈴木 一郎", "1:100", "section"),
    ("A-106", "11", "6", "矩計図", "2024/04/15", "鈴木 一郎", "1:30", "wall"),
]


def make_examples(outdir):
    import samplesheets as ss  # beside this script; only the demo drawings need it

    def sheet(version, encoding=None, limmin=(0, 0), limmax=(420, 297)):
        doc = new_drawing(version, limmin=limmin, limmax=limmax, encoding=encoding,
                          title_block=lambda d: (ss.setup(d), ss.add_title_block(d)))
        return doc, doc.modelspace()

    drawings = os.path.join(outdir, "drawings")
    other = os.path.join(outdir, "other")
    os.makedirs(drawings, exist_ok=True)
    os.makedirs(other, exist_ok=True)
    for name, sheet_no, page, title, date, drawn, scale, kind in PROJECT:
        # One drawing of the set is an older Shift-JIS one.
        doc, msp = sheet("R2000", encoding="cp932") if name == "A-104" else sheet("R2010")
        ss.add_frame(msp)
        ss.add_title(msp, {"ZSHEET": sheet_no, "ZITEM9": page, "ZTITLE": title, "ZDATE": date,
                           "ZDRAWN": drawn, "ZSCALE": scale, "ZDWGNO": name, "ZAPPROVED": ss.APPROVED})
        if kind == "site":
            ss.sheet_site(msp)
        elif kind == "plan1":
            ss.sheet_plan(msp, ss.PLAN_1F, title)
            ss.detail_layout(doc)
        elif kind == "plan2":
            ss.sheet_plan(msp, ss.PLAN_2F, title)
        elif kind == "elevations":
            ss.sheet_elevations(msp)
        elif kind == "section":
            ss.sheet_section(msp)
        else:
            ss.sheet_wall_section(msp)
        doc.saveas(os.path.join(drawings, name + ".dxf"))
    doc, msp = sheet("R2010", limmin=(100, 100), limmax=(520, 397))
    ss.add_frame(msp, 100, 100)
    ss.add_title(msp, {"ZSHEET": "1", "ZITEM9": "1", "ZTITLE": "設備配管図", "ZDATE": "2023/11/20",
                       "ZDRAWN": "高橋 次郎", "ZSCALE": "1:50", "ZDWGNO": "M-201", "ZAPPROVED": ss.APPROVED},
                 100, 100)
    ss.sheet_piping(msp, 100, 100)
    doc.saveas(os.path.join(other, "M-201.dxf"))
    definitions = [
        ("シート", "TITLE", "ZSHEET", "60", ""),
        ("ページ", "TITLE", "ZITEM9", "60", ""),
        ("図面名称", "TITLE", "ZTITLE", "200", "ON"),
        ("作成日", "TITLE", "ZDATE", "90", ""),
        ("設計者", "TITLE", "ZDRAWN", "90", "ON"),
    ]
    with open(os.path.join(outdir, "Tarnwick.tsv"), "wb") as f:
        for fields in definitions:
            line = "\t".join(fields if fields[4] else fields[:4])
            f.write(line.encode("utf-8") + b"\r\n")


# ---------------------------------------------------------------- timing


def make_big(count, path):
    """count model space entities: lines, circles, texts and titled inserts."""
    doc = new_drawing("R2010")
    msp = doc.modelspace()
    for i in range(count):
        kind = i % 4
        x, y = (i % 1000) * 10.0, (i // 1000) * 10.0
        if kind == 0:
            msp.add_line((x, y), (x + 5, y + 5))
        elif kind == 1:
            msp.add_circle((x, y), 2)
        elif kind == 2:
            msp.add_text(f"T{i}", dxfattribs={"insert": (x, y)})
        else:
            add_title(msp, {"ZSHEET": str(i), "ZITEM9": "1", "ZTITLE": "図面 %d" % i}, insert=(x, y))
    doc.saveas(path)


def main():
    # ezdxf writes its CLASS records in the order of a set of strings, which
    # Python's hash seed shuffles from run to run: fix the seed.
    if os.environ.get("PYTHONHASHSEED") != "0":
        os.environ["PYTHONHASHSEED"] = "0"
        os.execv(sys.executable, [sys.executable] + sys.argv)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--examples", action="store_true", help="write the demo drawings")
    parser.add_argument("--big", type=int, metavar="N", help="write one drawing with N entities")
    parser.add_argument("out", help="output folder (a file with --big)")
    args = parser.parse_args()
    if args.big:
        make_big(args.big, args.out)
    elif args.examples:
        make_examples(args.out)
    else:
        make_test_drawings(args.out)


if __name__ == "__main__":
    main()
