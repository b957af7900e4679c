"""The demo drawings: A3 sheets as a Japanese architect's office draws them.

Each sheet is drawn 1:1 on paper (limits 420 x 297 mm, the trim line on the
limits, the border 20 mm in on the binding side and 10 mm elsewhere) with its
views drawn at the scale the title block gives. The title block TITLE holds
its labels as plain text and its values as attributes, the text in style JIS
(txt.shx with the Japanese big font extfont2.shx). Everything, text
descenders included, lies inside the limits.
"""

from ezdxf.enums import TextEntityAlignment

SHEET_W, SHEET_H = 420.0, 297.0
BORDER = (20.0, 10.0, 410.0, 287.0)  # left, bottom, right, top
TITLE_W, TITLE_H = 180.0, 48.0

# Attribute order: SHEET, PAGE and the title come first, as the README's
# object-model walk shows them; the cells added later follow.
TITLE_TAGS = ["ZSHEET", "ZITEM9", "ZTITLE", "ZDATE", "ZDRAWN", "ZSCALE", "ZDWGNO", "ZAPPROVED"]

PROJECT_NAME = "(仮称) 桜台の家 新築工事"
OFFICE = "桜台設計室 一級建築士事務所"
APPROVED = "高橋 誠"

# Title block rows, bottom up: (y, height, [(label, label width, tag, value width)]).
TITLE_ROWS = [
    (0.0, 8.0, [("日付", 16, "ZDATE", 36), ("設計", 16, "ZDRAWN", 44), ("承認", 16, "ZAPPROVED", 52)]),
    (8.0, 8.0, [("図番", 16, "ZDWGNO", 36), ("縮尺", 16, "ZSCALE", 24),
                ("シート", 20, "ZSHEET", 24), ("ページ", 20, "ZITEM9", 24)]),
    (16.0, 14.0, [("図面名称", 16, "ZTITLE", 164)]),
]
VALUE_HEIGHT = {"ZTITLE": 5.0}


# ---------------------------------------------------------------- set-up


def setup(doc):
    """Text style, centre line type, layers and dimension style of a sheet."""
    doc.styles.new("JIS", dxfattribs={"font": "txt.shx", "bigfont": "extfont2.shx", "width": 1.0})
    doc.header["$TEXTSTYLE"] = "JIS"
    doc.header["$LTSCALE"] = 1.0
    doc.linetypes.add("CENTER", [16.0, 10.0, -2.0, 2.0, -2.0], description="Center ____ _ ____ _")
    doc.layers.get("TEXT").color = 7
    for name, color, extra in (("CENTER", 6, {"linetype": "CENTER"}), ("DIM", 5, {}),
                               ("HATCH", 8, {}), ("FITTING", 3, {}), ("PIPE", 4, {})):
        attribs = {"color": color}
        attribs.update(extra)
        doc.layers.add(name, **attribs)
    dim = doc.dimstyles.new("JIS")
    for key, value in (("dimtxsty", "JIS"), ("dimtxt", 2.5), ("dimasz", 1.5), ("dimexo", 1.5),
                       ("dimexe", 1.5), ("dimgap", 0.8), ("dimtad", 1), ("dimdec", 0),
                       ("dimblk", "ARCHTICK"), ("dimclrd", 256), ("dimclre", 256), ("dimclrt", 256),
                       ("dimlfac", 100.0), ("dimzin", 8)):
        dim.set_dxf_attrib(key, value)


def add_title_block(doc):
    """Block TITLE: the labelled cells of the title block, base point at its lower left."""
    block = doc.blocks.new("TITLE")
    frame = {"layer": "0", "lineweight": 50}
    thin = {"layer": "0"}
    block.add_lwpolyline([(0, 0), (TITLE_W, 0), (TITLE_W, TITLE_H), (0, TITLE_H)], close=True,
                         dxfattribs=frame)
    for y in (8, 16, 30, 40):
        block.add_line((0, y), (TITLE_W, y), dxfattribs=thin)
    attdefs = {}
    for y, h, cells in TITLE_ROWS:
        x = 0.0
        for label, label_w, tag, value_w in cells:
            if x > 0:
                block.add_line((x, y), (x, y + h), dxfattribs=thin)
            block.add_line((x + label_w, y), (x + label_w, y + h), dxfattribs=thin)
            text(block, label, x + 1.5, y + (h - 2.5) / 2, 2.5, layer="0")
            height = VALUE_HEIGHT.get(tag, 3.5)
            attdefs[tag] = ((x + label_w + 2, y + (h - height) / 2), height, label)
            x += label_w + value_w
    for tag in TITLE_TAGS:
        insert, height, label = attdefs[tag]
        block.add_attdef(tag, insert=insert, text="",
                         dxfattribs={"height": height, "style": "JIS", "layer": "0", "prompt": label})
    block.add_line((16, 30), (16, 40), dxfattribs=thin)
    text(block, "工事名称", 1.5, 33.75, 2.5, layer="0")
    text(block, PROJECT_NAME, 18, 33.25, 3.5, layer="0")
    text(block, OFFICE, 1.5, 42.75, 2.5, layer="0")
    text(block, "東京都知事登録 第 00000 号", TITLE_W - 1.5, 42.75, 2.5, layer="0",
         align=TextEntityAlignment.RIGHT)


def add_frame(msp, ox=0.0, oy=0.0):
    """Trim line on the limits and the border inside it."""
    msp.add_lwpolyline([(ox, oy), (ox + SHEET_W, oy), (ox + SHEET_W, oy + SHEET_H), (ox, oy + SHEET_H)],
                       close=True, dxfattribs={"layer": "FRAME", "lineweight": 13})
    l, b, r, t = BORDER
    msp.add_lwpolyline([(ox + l, oy + b), (ox + r, oy + b), (ox + r, oy + t), (ox + l, oy + t)],
                       close=True, dxfattribs={"layer": "FRAME", "lineweight": 70})


def add_title(msp, values, ox=0.0, oy=0.0):
    ref = msp.add_blockref("TITLE", (ox + BORDER[2] - TITLE_W, oy + BORDER[1]), dxfattribs={"layer": "FRAME"})
    ref.add_auto_attribs(values)
    return ref


# ---------------------------------------------------------------- pieces


def text(layout, string, x, y, height, layer="TEXT", align=None):
    t = layout.add_text(string, dxfattribs={"style": "JIS", "height": height, "layer": layer})
    if align is None:
        t.set_placement((x, y))
    else:
        t.set_placement((x, y), align=align)
    return t


def caption(msp, string, x, y):
    """A view's name under it, underlined, as '1階平面図  S=1:100'."""
    text(msp, string, x, y, 4.0)
    width = sum(4.0 if ord(c) > 0x2000 else 2.6 for c in string)
    msp.add_line((x, y - 1.5), (x + width, y - 1.5), dxfattribs={"layer": "TEXT"})


def rect(msp, x0, y0, x1, y1, layer, **extra):
    attribs = {"layer": layer}
    attribs.update(extra)
    return msp.add_lwpolyline([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], close=True, dxfattribs=attribs)


def outer_walls(msp, x0, y0, x1, y1, t=1.5):
    """A building's outer walls: the outside and inside faces as closed polylines."""
    rect(msp, x0, y0, x1, y1, "WALL", lineweight=50)
    rect(msp, x0 + t, y0 + t, x1 - t, y1 - t, "WALL", lineweight=50)


def partition(msp, points, t=1.0):
    msp.add_lwpolyline(points, dxfattribs={"layer": "WALL", "const_width": t})


def door(msp, x, y, width, up=True):
    """A swing door hinged at (x, y): leaf and quarter arc."""
    sign = 1 if up else -1
    msp.add_line((x, y), (x, y + sign * width), dxfattribs={"layer": "FITTING"})
    start, end = (0, 90) if up else (270, 360)
    msp.add_arc((x, y), width, start, end, dxfattribs={"layer": "FITTING"})


def hatch(msp, points, pattern="ANSI31", scale=0.5, solid=False):
    h = msp.add_hatch(dxfattribs={"layer": "HATCH"})
    if solid:
        h.set_solid_fill(color=256)
    else:
        h.set_pattern_fill(pattern, color=256, scale=scale)
    h.paths.add_polyline_path(points, is_closed=True)
    return h


def dim(msp, p1, p2, distance, vertical=False, factor=100.0):
    """A linear dimension, measured at the drawing's scale (factor: real mm per paper mm)."""
    if vertical:
        base = (p1[0] + distance, p1[1])
        d = msp.add_linear_dim(base=base, p1=p1, p2=p2, angle=90, dimstyle="JIS",
                               override={"dimlfac": factor}, dxfattribs={"layer": "DIM"})
    else:
        base = (p1[0], p1[1] + distance)
        d = msp.add_linear_dim(base=base, p1=p1, p2=p2, dimstyle="JIS",
                               override={"dimlfac": factor}, dxfattribs={"layer": "DIM"})
    d.render()


def grid(msp, xs, ys, x_names, y_names, margin=10.0, bubble=3.0):
    """Grid lines (centre lines) with their names in circles at the bottom and left."""
    x0, x1, y0, y1 = xs[0] - margin, xs[-1] + margin, ys[0] - margin, ys[-1] + margin
    for x, name in zip(xs, x_names):
        msp.add_line((x, y0), (x, y1), dxfattribs={"layer": "CENTER"})
        msp.add_circle((x, y0 - bubble), bubble, dxfattribs={"layer": "CENTER", "linetype": "CONTINUOUS"})
        text(msp, name, x, y0 - bubble, 2.5, align=TextEntityAlignment.MIDDLE_CENTER)
    for y, name in zip(ys, y_names):
        msp.add_line((x0, y), (x1, y), dxfattribs={"layer": "CENTER"})
        msp.add_circle((x0 - bubble, y), bubble, dxfattribs={"layer": "CENTER", "linetype": "CONTINUOUS"})
        text(msp, name, x0 - bubble, y, 2.5, align=TextEntityAlignment.MIDDLE_CENTER)


def room(msp, name, x, y, height=3.0):
    text(msp, name, x, y, height, align=TextEntityAlignment.MIDDLE_CENTER)


def notes(msp, lines, x, y):
    text(msp, "特記事項", x, y, 3.0)
    for i, line in enumerate(lines):
        text(msp, line, x, y - 5.0 * (i + 1), 2.5)


# ---------------------------------------------------------------- views


def floor_plan(msp, x0, y0, rooms, partitions, doors, factor=100.0):
    """A 12.0 x 8.0 m floor at 1:100: walls, grid, columns, rooms, doors, dimensions."""
    xs = [x0, x0 + 40, x0 + 80, x0 + 120]
    ys = [y0, y0 + 40, y0 + 80]
    grid(msp, xs, ys, ["X1", "X2", "X3", "X4"], ["Y1", "Y2", "Y3"])
    outer_walls(msp, x0 - 0.75, y0 - 0.75, x0 + 120.75, y0 + 80.75)
    for pts in partitions:
        partition(msp, [(x0 + px, y0 + py) for px, py in pts])
    for cx in xs:
        for cy in (ys[0], ys[-1]):
            hatch(msp, [(cx - 1.5, cy - 1.5), (cx + 1.5, cy - 1.5), (cx + 1.5, cy + 1.5), (cx - 1.5, cy + 1.5)],
                  solid=True)
    for name, rx, ry in rooms:
        room(msp, name, x0 + rx, y0 + ry)
    for dx, dy, width, up in doors:
        door(msp, x0 + dx, y0 + dy, width, up)
    # Dimension chain along the top, overall below it; the left side likewise.
    for a, b in zip(xs, xs[1:]):
        dim(msp, (a, ys[-1]), (b, ys[-1]), 14, factor=factor)
    dim(msp, (xs[0], ys[-1]), (xs[-1], ys[-1]), 22, factor=factor)
    for a, b in zip(ys, ys[1:]):
        dim(msp, (xs[-1], a), (xs[-1], b), 14, vertical=True, factor=factor)
    dim(msp, (xs[-1], ys[0]), (xs[-1], ys[-1]), 22, vertical=True, factor=factor)


def elevation(msp, x0, gl, width, label, gable=True, ridge=20.0):
    """An elevation 1:100: ground line, walls, roof (its gable end or its eaves side), windows, levels."""
    h1, h2, eave = 30.0, 59.0, 62.0
    msp.add_lwpolyline([(x0 - 15, gl), (x0 + width + 15, gl)], dxfattribs={"layer": "WALL", "lineweight": 70})
    hatch(msp, [(x0 - 15, gl - 3), (x0 + width + 15, gl - 3), (x0 + width + 15, gl), (x0 - 15, gl)],
          pattern="EARTH", scale=0.3)
    rect(msp, x0, gl, x0 + width, gl + h2, "WALL", lineweight=50)
    peak = gl + eave + ridge
    roof = [(x0 - 5, gl + h2), (x0 + width + 5, gl + h2), (x0 + width + 5, gl + eave)]
    roof += [(x0 + width / 2, peak)] if gable else [(x0 + width + 5, peak), (x0 - 5, peak)]
    roof += [(x0 - 5, gl + eave)]
    msp.add_lwpolyline(roof, close=True, dxfattribs={"layer": "WALL", "lineweight": 50})
    hatch(msp, roof, pattern="ANSI32", scale=0.4)
    for level in (h1,):
        msp.add_line((x0, gl + level), (x0 + width, gl + level), dxfattribs={"layer": "FITTING"})
    bays = max(2, int(width // 30))
    for i in range(bays):
        wx = x0 + width * (i + 0.5) / bays - 6
        for base, top in ((gl + 8, gl + 22), (gl + h1 + 9, gl + h1 + 21)):
            rect(msp, wx, base, wx + 12, top, "FITTING")
            msp.add_line((wx + 6, base), (wx + 6, top), dxfattribs={"layer": "FITTING"})
    for name, y in (("GL", gl), ("1FL", gl + 5), ("2FL", gl + h1 + 2), ("軒高", gl + eave)):
        msp.add_line((x0 - 14, y), (x0 - 2, y), dxfattribs={"layer": "DIM"})
        text(msp, name, x0 - 14, y + 0.8, 2.5)
    dim(msp, (x0 + width, gl), (x0 + width, gl + h1 + 2), 8, vertical=True)
    dim(msp, (x0 + width, gl + h1 + 2), (x0 + width, gl + eave), 8, vertical=True)
    dim(msp, (x0 + width, gl), (x0 + width, gl + eave), 15, vertical=True)
    for x in (x0, x0 + width):
        msp.add_line((x, gl - 8), (x, peak + 6), dxfattribs={"layer": "CENTER"})
    caption(msp, label + "  S=1:100", x0, gl - 20)


def section(msp, x0, gl, width):
    """A cross section 1:100: foundation (concrete hatch), floors, roof, rooms."""
    h1, eave = 30.0, 62.0
    msp.add_lwpolyline([(x0 - 15, gl), (x0 + width + 15, gl)], dxfattribs={"layer": "WALL", "lineweight": 70})
    for fx in (x0, x0 + width / 2, x0 + width):
        footing = [(fx - 3, gl - 8), (fx + 3, gl - 8), (fx + 3, gl - 6), (fx + 0.8, gl - 6),
                   (fx + 0.8, gl + 4), (fx - 0.8, gl + 4), (fx - 0.8, gl - 6), (fx - 3, gl - 6)]
        msp.add_lwpolyline(footing, close=True, dxfattribs={"layer": "WALL", "lineweight": 50})
        hatch(msp, footing, pattern="ANSI31", scale=0.2)
    for y in (gl + 5, gl + h1 + 2):
        rect(msp, x0, y - 0.6, x0 + width, y, "WALL", lineweight=35)
    for x in (x0, x0 + width):
        rect(msp, x - 0.75, gl + 4, x + 0.75, gl + eave, "WALL", lineweight=50)
    msp.add_lwpolyline([(x0 - 6, gl + eave - 2), (x0 + width / 2, gl + eave + 16), (x0 + width + 6, gl + eave - 2)],
                       dxfattribs={"layer": "WALL", "const_width": 1.0})
    msp.add_line((x0 + width / 2, gl + 5), (x0 + width / 2, gl + eave + 20), dxfattribs={"layer": "CENTER"})
    room(msp, "LDK", x0 + width / 4, gl + 17)
    room(msp, "和室", x0 + 3 * width / 4, gl + 17)
    room(msp, "洋室1", x0 + width / 4, gl + 46)
    room(msp, "主寝室", x0 + 3 * width / 4, gl + 46)
    for name, y in (("GL", gl), ("1FL", gl + 5), ("2FL", gl + h1 + 2), ("軒高", gl + eave)):
        msp.add_line((x0 - 14, y), (x0 - 2, y), dxfattribs={"layer": "DIM"})
        text(msp, name, x0 - 14, y + 0.8, 2.5)
    dim(msp, (x0 + width, gl), (x0 + width, gl + 5), 8, vertical=True)
    dim(msp, (x0 + width, gl + 5), (x0 + width, gl + h1 + 2), 8, vertical=True)
    dim(msp, (x0 + width, gl + h1 + 2), (x0 + width, gl + eave), 8, vertical=True)
    dim(msp, (x0, gl), (x0 + width, gl), -14)


# ---------------------------------------------------------------- sheets


PLAN_1F = dict(
    rooms=[("LDK", 40, 58), ("和室", 100, 58), ("玄関", 20, 12), ("浴室", 60, 18), ("洗面", 90, 18)],
    partitions=[[(0, 40), (80, 40)], [(80, 0), (80, 80)], [(40, 0), (40, 40)], [(80, 40), (120, 40)]],
    doors=[(30, 40, 8, False), (80, 50, 8, True), (50, 40, 7, False)],
)
PLAN_2F = dict(
    rooms=[("主寝室", 30, 60), ("洋室1", 100, 60), ("洋室2", 100, 20), ("WIC", 20, 20), ("ホール", 60, 25)],
    partitions=[[(0, 40), (40, 40)], [(40, 0), (40, 80)], [(80, 0), (80, 80)], [(80, 40), (120, 40)]],
    doors=[(40, 50, 7, True), (80, 50, 7, True), (80, 20, 7, True), (40, 10, 7, True)],
)
NOTES = ["1. 寸法の単位は mm とする。", "2. 通り芯は壁の中心とする。", "3. 仕上げは仕上表による。"]


def sheet_site(msp):
    """配置図 1:200: site boundary (centre line), road, building hatched, setbacks."""
    x0, y0, w, h = 50.0, 90.0, 120.0, 90.0  # a 24.0 x 18.0 m site
    msp.add_lwpolyline([(x0, y0), (x0 + w, y0), (x0 + w, y0 + h), (x0, y0 + h)], close=True,
                       dxfattribs={"layer": "CENTER"})
    msp.add_line((x0 - 20, y0 - 3), (x0 + w + 40, y0 - 3), dxfattribs={"layer": "WALL"})
    msp.add_line((x0 - 20, y0 - 33), (x0 + w + 40, y0 - 33), dxfattribs={"layer": "WALL"})
    text(msp, "前面道路 (幅員 6.0 m)", x0 + w / 2, y0 - 18, 3.5, align=TextEntityAlignment.MIDDLE_CENTER)
    bx, by = x0 + 30, y0 + 25  # building 12.0 x 8.0 m at 1:200
    footprint = [(bx, by), (bx + 60, by), (bx + 60, by + 40), (bx, by + 40)]
    msp.add_lwpolyline(footprint, close=True, dxfattribs={"layer": "WALL", "lineweight": 50})
    hatch(msp, footprint, scale=1.0)
    text(msp, "計画建物 (木造 2 階建)", bx + 30, by + 47, 3.0, align=TextEntityAlignment.MIDDLE_CENTER)
    text(msp, "隣地境界線", x0 + w + 3, y0 + h / 2, 2.5)
    dim(msp, (x0, y0 + h), (x0 + w, y0 + h), 10, factor=200)
    dim(msp, (x0, y0), (x0, y0 + h), -12, vertical=True, factor=200)
    dim(msp, (x0, by), (bx, by), -8, factor=200)
    dim(msp, (bx, y0), (bx, by), -8, vertical=True, factor=200)
    msp.add_blockref("NORTH", (380, 250))
    text(msp, "敷地面積  432.00 m2", 250, 200, 3.5)
    text(msp, "建築面積   96.00 m2 (建蔽率 22.2 %)", 250, 193, 3.5)
    text(msp, "延床面積  192.00 m2 (容積率 44.4 %)", 250, 186, 3.5)
    notes(msp, NOTES[:1] + ["2. 敷地境界線は一点鎖線で示す。"], 250, 120)
    caption(msp, "配置図  S=1:200", 50, 30)


def sheet_plan(msp, plan, label):
    floor_plan(msp, 75.0, 115.0, **plan)
    msp.add_blockref("NORTH", (380, 250))
    notes(msp, NOTES, 250, 120)
    caption(msp, label + "  S=1:100", 50, 30)


def sheet_elevations(msp):
    elevation(msp, 50.0, 120.0, 120.0, "南立面図", gable=False, ridge=16.0)
    elevation(msp, 250.0, 120.0, 80.0, "東立面図", ridge=16.0)


def sheet_section(msp):
    section(msp, 60.0, 110.0, 120.0)
    notes(msp, NOTES[:1] + ["2. 基礎は鉄筋コンクリート造とする。"], 250, 120)
    caption(msp, "A-A 断面図  S=1:100", 50, 30)


def sheet_wall_section(msp):
    """矩計図 1:30: one outer wall from footing to eaves."""
    x, gl, f = 112.0, 45.0, 30.0
    fl1, fl2, eave = 500 / f, 3400 / f, 6300 / f
    footing = [(x - 12, gl - 20), (x + 12, gl - 20), (x + 12, gl - 15), (x + 3, gl - 15), (x + 3, gl + 13),
               (x - 3, gl + 13), (x - 3, gl - 15), (x - 12, gl - 15)]
    msp.add_lwpolyline(footing, close=True, dxfattribs={"layer": "WALL", "lineweight": 50})
    hatch(msp, footing, pattern="ANSI31", scale=0.5)
    msp.add_lwpolyline([(55, gl), (x + 90, gl)], dxfattribs={"layer": "WALL", "lineweight": 70})
    hatch(msp, [(55, gl - 5), (x - 12, gl - 5), (x - 12, gl), (55, gl)], pattern="EARTH", scale=0.5)
    rect(msp, x - 3, gl + 13, x + 3, gl + eave, "WALL", lineweight=50)
    for y in (gl + fl1, gl + fl2):
        rect(msp, x + 3, y - 2, x + 90, y, "WALL", lineweight=35)
    msp.add_lwpolyline([(x - 30, gl + eave - 8), (x + 3, gl + eave), (x + 90, gl + eave + 21)],
                       dxfattribs={"layer": "WALL", "const_width": 1.2})
    msp.add_line((x, gl - 25), (x, gl + eave + 12), dxfattribs={"layer": "CENTER"})
    for name, y in (("GL", gl), ("1FL", gl + fl1), ("2FL", gl + fl2), ("軒高", gl + eave)):
        msp.add_line((x + 95, y), (x + 110, y), dxfattribs={"layer": "DIM"})
        text(msp, name, x + 96, y + 0.8, 2.5)
    dim(msp, (x - 12, gl), (x - 12, gl + fl1), -12, vertical=True, factor=f)
    dim(msp, (x - 12, gl + fl1), (x - 12, gl + fl2), -12, vertical=True, factor=f)
    dim(msp, (x - 12, gl + fl2), (x - 12, gl + eave), -12, vertical=True, factor=f)
    dim(msp, (x - 12, gl), (x - 12, gl + eave), -22, vertical=True, factor=f)
    dim(msp, (x - 12, gl - 20), (x + 12, gl - 20), -6, factor=f)
    for i, line in enumerate(["屋根: ガルバリウム鋼板 立平葺", "外壁: 窯業系サイディング 厚 16",
                              "床: 複合フローリング 厚 12", "基礎: 鉄筋コンクリート 布基礎"]):
        text(msp, line, 250, 230 - 7 * i, 3.0)
    caption(msp, "矩計図  S=1:30", 50, 30)


def detail_layout(doc):
    """Layout1: the 1st floor plan's entrance and bathroom enlarged to 1:50 through a viewport."""
    sheet = doc.layout("Layout1")
    sheet.page_setup(size=(SHEET_W, SHEET_H), margins=(0, 0, 0, 0), units="mm")
    sheet.dxf.limmin = (0, 0)
    sheet.dxf.limmax = (SHEET_W, SHEET_H)
    l, b, r, t = BORDER
    sheet.add_lwpolyline([(l, b), (r, b), (r, t), (l, t)], close=True, dxfattribs={"lineweight": 70})
    sheet.add_viewport(center=(150, 160), size=(220, 170), view_center_point=(115, 135), view_height=85)
    text(sheet, "部分詳細図 (玄関・浴室)  S=1:50", 40, 50, 4.0, layer="0")


def sheet_piping(msp, ox, oy):
    """設備配管図 1:50 on limits that do not start at the origin."""
    p = lambda x, y: (ox + x, oy + y)  # noqa: E731
    outer_walls(msp, *p(60, 100), *p(180, 220), t=3.0)
    partition(msp, [p(120, 100), p(120, 220)], t=2.0)
    room(msp, "浴室", *p(90, 200))
    room(msp, "洗面・脱衣", *p(150, 200))
    rect(msp, *p(70, 110), *p(110, 150), "FITTING")
    msp.add_circle(p(150, 130), 8, dxfattribs={"layer": "FITTING"})
    hatch(msp, [p(70, 110), p(110, 110), p(110, 150), p(70, 150)], pattern="ANSI37", scale=0.5)
    msp.add_lwpolyline([p(40, 160), p(150, 160), p(150, 138)], dxfattribs={"layer": "PIPE", "const_width": 0.5})
    msp.add_lwpolyline([p(40, 170), p(90, 170), p(90, 150)], dxfattribs={"layer": "PIPE", "const_width": 0.5})
    text(msp, "給水 VP20", *p(42, 162), 2.5)
    text(msp, "給湯 HTVP16", *p(42, 172), 2.5)
    msp.add_line(p(120, 90), p(120, 230), dxfattribs={"layer": "CENTER"})
    dim(msp, p(60, 220), p(120, 220), 10, factor=50)
    dim(msp, p(120, 220), p(180, 220), 10, factor=50)
    caption(msp, "設備配管図 (給水・給湯)  S=1:50", *p(50, 30))
