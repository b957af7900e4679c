#!/usr/bin/python3
"""Writes the drawings of the annotation tests into a folder.

annotations.dxf: limits 0,0-420,297 (A3 at 1:1, a unit is a paper mm),
dimension style TESTDIM: arrows 5, text 5, extension lines 2 off their
origin and 3 past the dimension line, text 1.5 over the line, one decimal.

  linear, its block as ezdxf renders it   20,250 - 100,250, line at y 270
  linear without group 2 nor block        150,250 - 230,250, line at y 270
  the same with DIMASZ 10 as its override  150,215 - 230,215, line at y 230
  aligned, group 2 names no block         260,230 - 320,270, 10 off, "L=<>"
  radius without its block                circle 60,170 r 30, at 45 degrees
  diameter without its block              circle 160,170 r 25, at 0 degrees
  angular (3 points) without its block    vertex 330,150, rays to 380,150 and 330,200
  LEADER with TESTDIM                      tip 250,150, then 280,170, 300,170
  LEADER drawn as a spline                 tip 350,215, through 370,235 to 400,225
  linear without its block, style DOTS     340,250 - 400,250, line at y 260, _DOT arrowheads
  LEADER with style DOTS                   tip 100,110, then 130,125, 150,125
  X ordinate without its block             feature 200,95, origin 170,75, leader to 210,115
  MULTILEADER, MTEXT "MLTEXT"             arrow tip 300,110, text near 330,130
  MULTILEADER, block MARK                 arrow tip 40,60, a 10 x 10 square near 70,80
  ACAD_TABLE, block *T1 at 120,30         a 60 x 20 frame, one row line
  ARC_DIMENSION with its block            arc round 250,40 r 30
  LARGE_RADIAL_DIMENSION, block *D99      its block's line 350,30 - 400,30

notdrawn.dxf: an ARC_DIMENSION, an ACAD_TABLE and a DIMENSION of an
unknown kind, all without their blocks, and a LEADER that names a
dimension style the table lacks (header $DIMASZ 8 applies).
"""
import math
import re
import sys
from pathlib import Path

import ezdxf
from ezdxf.math import Vec2
from ezdxf.render import mleader

TEST_STYLE = {
    "dimasz": 5, "dimtxt": 5, "dimexo": 2, "dimexe": 3, "dimgap": 1.5, "dimtad": 1, "dimdec": 1,
    "dimzin": 0, "dimscale": 1, "dimlfac": 1, "dimtsz": 0, "dimblk": "", "dimdsep": ord("."),
}


def setup(doc):
    doc.header["$LIMMIN"] = (0, 0)
    doc.header["$LIMMAX"] = (420, 297)
    style = doc.dimstyles.new("TESTDIM")
    for key, value in TEST_STYLE.items():
        style.dxf.set(key, value)


def without_block(doc, dim, keep_name):
    """The DIMENSION as a writer that saves no geometry block leaves it."""
    name = dim.dxf.geometry
    doc.blocks.delete_block(name, safe=False)
    if keep_name:
        dim.dxf.geometry = "*D_MISSING"
    else:
        dim.dxf.discard("geometry")


def annotations(folder):
    doc = ezdxf.new("R2018")
    setup(doc)
    msp = doc.modelspace()

    msp.add_linear_dim(base=(60, 270), p1=(20, 250), p2=(100, 250), dimstyle="TESTDIM").render()
    d = msp.add_linear_dim(base=(190, 270), p1=(150, 250), p2=(230, 250), dimstyle="TESTDIM")
    d.render()
    without_block(doc, d.dimension, keep_name=False)
    # Its own arrow size in the entity's extended data (a DSTYLE override).
    d = msp.add_linear_dim(base=(190, 230), p1=(150, 215), p2=(230, 215), dimstyle="TESTDIM",
                           override={"dimasz": 10})
    d.render()
    without_block(doc, d.dimension, keep_name=False)
    d = msp.add_aligned_dim(p1=(260, 230), p2=(320, 270), distance=10, text="L=<>", dimstyle="TESTDIM")
    d.render()
    without_block(doc, d.dimension, keep_name=True)

    msp.add_circle((60, 170), 30)
    d = msp.add_radius_dim(center=(60, 170), radius=30, angle=45, dimstyle="TESTDIM")
    d.render()
    without_block(doc, d.dimension, keep_name=False)
    msp.add_circle((160, 170), 25)
    d = msp.add_diameter_dim(center=(160, 170), radius=25, angle=0, dimstyle="TESTDIM")
    d.render()
    without_block(doc, d.dimension, keep_name=False)
    d = msp.add_angular_dim_3p(base=(360, 180), center=(330, 150), p1=(380, 150), p2=(330, 200),
                               dimstyle="TESTDIM")
    d.render()
    without_block(doc, d.dimension, keep_name=False)

    msp.add_leader([(250, 150), (280, 170), (300, 170)], dimstyle="TESTDIM")
    msp.add_leader([(350, 215), (370, 235), (400, 225)], dimstyle="TESTDIM", dxfattribs={"path_type": 1})

    # Arrowheads by block: the dimension style names ezdxf's _DOT block by handle.
    dots = doc.dimstyles.duplicate_entry("TESTDIM", "DOTS")
    dots.set_arrows(blk="DOT", ldrblk="DOT")
    d = msp.add_linear_dim(base=(370, 260), p1=(340, 250), p2=(400, 250), dimstyle="DOTS")
    d.render()
    without_block(doc, d.dimension, keep_name=False)
    msp.add_leader([(100, 110), (130, 125), (150, 125)], dimstyle="DOTS")

    d = msp.add_ordinate_x_dim(feature_location=(200, 95), offset=(10, 20), origin=(170, 75), dimstyle="TESTDIM")
    d.render()
    without_block(doc, d.dimension, keep_name=False)

    ml = msp.add_multileader_mtext("Standard")
    ml.set_content("MLTEXT", char_height=5)
    ml.set_arrow_properties(size=5)
    ml.add_leader_line(mleader.ConnectionSide.left, [Vec2(300, 110)])
    ml.build(insert=Vec2(330, 130))

    mark = doc.blocks.new("MARK")
    mark.add_lwpolyline([(-5, -5), (5, -5), (5, 5), (-5, 5)], close=True)
    mb = msp.add_multileader_block("Standard")
    mb.set_content("MARK", scale=1.0)
    mb.set_arrow_properties(size=5)
    mb.add_leader_line(mleader.ConnectionSide.left, [Vec2(40, 60)])
    mb.build(insert=Vec2(70, 80))

    table = doc.blocks.new("*T1")
    table.add_lwpolyline([(0, 0), (60, 0), (60, 20), (0, 20)], close=True)
    table.add_line((0, 10), (60, 10))
    msp.add_blockref("*T1", (120, 30))  # turned into an ACAD_TABLE below

    msp.add_arc_dim_3p(base=(250, 80), center=(250, 40), p1=(280, 40), p2=(250, 70),
                       dimstyle="TESTDIM").render()

    radial = doc.blocks.new("*D99")
    radial.add_line((350, 30), (400, 30))
    msp.new_entity("LARGE_RADIAL_DIMENSION", {"geometry": "*D99", "dimstyle": "TESTDIM",
                                              "defpoint": (400, 30), "dimtype": 9})

    path = folder / "annotations.dxf"
    doc.saveas(path)
    as_table(path, "*T1")


def as_table(path, block):
    """ezdxf does not write ACAD_TABLE: the INSERT of the table's block
    becomes one, its block and insertion point in AcDbBlockReference, the
    table's own data after it (a cell's text in group 1 and 2 among it)."""
    text = path.read_text()
    pattern = re.compile(r"(  0\nINSERT\n)((?:(?!\n  0\n).)*?100\nAcDbBlockReference\n  2\n" + re.escape(block)
                         + r"\n 10\n[^\n]*\n 20\n[^\n]*\n 30\n[^\n]*\n)", re.S)
    m = pattern.search(text)
    assert m, "no INSERT of the table block"
    table = ("  0\nACAD_TABLE\n" + m.group(2)
             + "100\nAcDbTable\n280\n0\n 11\n1.0\n 21\n0.0\n 31\n0.0\n 91\n2\n 92\n1\n"
             + "171\n1\n  1\nCELL\n  2\nNOSUCHBLOCK\n 10\n900.0\n 20\n900.0\n")
    path.write_text(text[:m.start()] + table + text[m.end():])


def notdrawn(folder):
    doc = ezdxf.new("R2018")
    setup(doc)
    doc.header["$DIMASZ"] = 8
    msp = doc.modelspace()
    d = msp.add_arc_dim_3p(base=(250, 80), center=(250, 40), p1=(280, 40), p2=(250, 70), dimstyle="TESTDIM")
    d.render()
    without_block(doc, d.dimension, keep_name=True)
    d = msp.add_linear_dim(base=(60, 270), p1=(20, 250), p2=(100, 250), dimstyle="TESTDIM")
    d.render()
    without_block(doc, d.dimension, keep_name=False)
    d.dimension.dxf.dimtype = 7  # no such kind
    table = doc.blocks.new("*T5")
    table.add_line((0, 0), (10, 0))
    msp.add_blockref("*T5", (10, 10))
    leader = msp.add_leader([(100, 100), (150, 100)], dimstyle="TESTDIM")
    leader.dxf.dimstyle = "NOSUCHSTYLE"
    path = folder / "notdrawn.dxf"
    doc.saveas(path)
    as_table(path, "*T5")
    # The table's block goes: its name stays.
    text = path.read_text()
    text, count = re.subn(r"  0\nBLOCK\n(?:(?!\n  0\n).)*?\n  2\n\*T5\n.*?  0\nENDBLK\n.*?(?=  0\n)", "", text,
                          count=1, flags=re.S)
    assert count == 1, "no BLOCK *T5"
    path.write_text(text)


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    annotations(folder)
    notdrawn(folder)


if __name__ == "__main__":
    main()
