#!/usr/bin/python3
"""Writes the drawings the plot tests use into a folder.

plot_frame.dxf: limits 0,0-420,297; a red frame on the limits (layer FRAME),
a Japanese title, a green circle, a title block insert with an attribute, a
line on a layer that is off, and one entity of most other kinds, one of them
in a mirrored object coordinate system.
"""
import sys
from pathlib import Path

import ezdxf

TITLE = "図面タイトル テスト"


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    doc = ezdxf.new("R2018", setup=True)
    doc.header["$LIMMIN"] = (0, 0)
    doc.header["$LIMMAX"] = (420, 297)
    doc.layers.add("FRAME", color=1, lineweight=50)
    doc.layers.add("HIDDEN", color=2).off()
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (420, 0), (420, 297), (0, 297)], close=True, dxfattribs={"layer": "FRAME"})
    msp.add_text(TITLE, height=10, dxfattribs={"color": 5, "insert": (20, 20)})
    msp.add_circle((210, 148.5), 50, dxfattribs={"color": 3})
    msp.add_line((0, 0), (420, 297), dxfattribs={"layer": "HIDDEN"})
    block = doc.blocks.new("TB", base_point=(0, 0))
    block.add_line((0, 0), (80, 0))
    block.add_attdef("TITLE", (2, 2), dxfattribs={"height": 4})
    ref = msp.add_blockref("TB", (300, 20), dxfattribs={"xscale": 1.5, "rotation": 90})
    ref.add_attrib("TITLE", "表題欄の値", (300, 20), dxfattribs={"height": 4})
    msp.add_arc((-100, 200), 20, 0, 90, dxfattribs={"extrusion": (0, 0, -1), "color": 6})
    msp.add_ellipse((60, 250), major_axis=(30, 0), ratio=0.5)
    msp.add_spline(fit_points=[(10, 100), (30, 120), (50, 100), (70, 120)])
    hatch = msp.add_hatch(color=4)
    hatch.paths.add_polyline_path([(350, 250), (400, 250), (400, 280), (350, 280)], is_closed=True)
    msp.add_mtext("一行目\\P二行目", dxfattribs={"insert": (150, 60), "char_height": 5})
    msp.add_point((5, 5))
    msp.add_solid([(380, 100), (400, 100), (380, 120), (400, 120)])
    msp.add_3dface([(330, 100), (350, 100), (350, 120), (330, 120)])
    msp.add_leader([(100, 30), (120, 50), (140, 50)])
    msp.add_3dsolid()  # an ACIS body: no plot draws it
    doc.saveas(folder / "plot_frame.dxf")


if __name__ == "__main__":
    main()
