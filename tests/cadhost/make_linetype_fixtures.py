#!/usr/bin/python3
"""Writes linetypes.dxf, the drawing of the linetype tests, into a folder.

Limits 0,0-420,297 (A3 at 1:1: a drawing unit is a paper millimetre).
$LTSCALE is 0.5, so each pattern below plots at half its table lengths.
Every line runs from x 20 to x 220 at the y of its row:

  280  DASHED (10 dash, 5 gap)
  260  CENTER (20, 5, 5, 5)
  240  CONTINUOUS
  220  DASHED at entity scale 2 (20 dash, 10 gap)
  200  LWPOLYLINE DASHED, vertices at x 20, 57, 120: the pattern restarts at 57
  180  the same with linetype generation (flag 128): it runs on, to x 120
  160  BYLAYER on layer HIDDEN_L, whose linetype is HIDDEN (5, 5)
  140  block BB's line, BYBLOCK, inserted with linetype DASHED
  120  DOT (dots 5 apart)
  100  a linetype name the table lacks: continuous

and a DASHED circle of radius 40 round 320,150. Besides: a complex
linetype (text in a gap), and a POLYLINE with linetype generation.
"""
import sys
from pathlib import Path

import ezdxf

LINES = {
    280: {"linetype": "DASHED"},
    260: {"linetype": "CENTER"},
    240: {"linetype": "CONTINUOUS"},
    220: {"linetype": "DASHED", "ltscale": 2},
    160: {"layer": "HIDDEN_L"},
    120: {"linetype": "DOT"},
    100: {"linetype": "NOSUCH"},
}


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    doc = ezdxf.new("R2018")
    doc.header["$LIMMIN"] = (0, 0)
    doc.header["$LIMMAX"] = (420, 297)
    doc.header["$LTSCALE"] = 0.5
    doc.header["$CELTSCALE"] = 7  # for new entities only: the plot ignores it
    # Lengths as the table holds them: [pattern length, elements...].
    doc.linetypes.add("DASHED", [30, 20, -10], description="Dashed __ __")
    doc.linetypes.add("CENTER", [70, 40, -10, 10, -10], description="Center ____ _ ____")
    doc.linetypes.add("HIDDEN", [20, 10, -10], description="Hidden _ _ _")
    doc.linetypes.add("DOT", [10, 0, -10], description="Dot . . .")
    doc.linetypes.add(
        "GAS", 'A,.5,-.2,["GAS",STANDARD,S=.1,U=0.0,X=-0.1,Y=-.05],-.25', length=0.95,
        description="Gas line ----GAS----")
    doc.layers.add("HIDDEN_L", linetype="HIDDEN")

    msp = doc.modelspace()
    for y, attribs in LINES.items():
        msp.add_line((20, y), (220, y), dxfattribs=attribs)
    points = [(20, 0), (57, 0), (120, 0)]
    msp.add_lwpolyline([(x, 200) for x, _ in points], dxfattribs={"linetype": "DASHED"})
    msp.add_lwpolyline([(x, 180) for x, _ in points], dxfattribs={"linetype": "DASHED", "flags": 128})
    block = doc.blocks.new("BB")
    block.add_line((0, 0), (200, 0), dxfattribs={"linetype": "BYBLOCK"})
    msp.add_blockref("BB", (20, 140), dxfattribs={"linetype": "DASHED"})
    msp.add_circle((320, 150), 40, dxfattribs={"linetype": "DASHED"})
    msp.add_polyline2d([(260, 40), (300, 40), (300, 80)], dxfattribs={"linetype": "GAS", "flags": 128})
    doc.saveas(folder / "linetypes.dxf")


if __name__ == "__main__":
    main()
