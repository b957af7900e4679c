#!/usr/bin/python3
"""Writes the hatch test drawings into a folder.

Each drawing has limits 0,0-200,200 and a red frame on them (the plot tests
find world coordinates through it); the hatches are blue (ACI 5) unless said.

nested_normal.dxf, nested_outer.dxf, nested_ignore.dxf: ANSI31 at scale 2
(45 degree lines 6.35 apart) over three nested squares, 20-180, 60-140 and
85-115, with the style of the name (75 = 0, 1, 2). The paths carry the flags
the CAD program writes: external 1, its first island outermost 16, the
inner island 0.

rotated.dxf: ANSI31 at scale 2 and angle 30 (lines at 75 degrees, 6.35
apart) over the square 40-160.

dashed.dxf: horizontal lines 8 apart, dash 10 gap 5, base point 0,0, over
20-180 x 20-90 (blue); horizontal rows of dots every 4 along, rows 8 apart,
over 20-180 x 110-180 (green, ACI 3).

curved.dxf: ANSI31 at scale 1.5 inside a full ellipse edge (centre 100,140,
axes 70 and 35) and inside a rational spline circle (centre 100,50,
radius 35).

mirrored.dxf: ANSI31 at scale 2 in a hatch whose extrusion is -Z: the OCS
square -180..-20 x 20..180 lies at world x 20..180.

gradient.dxf: a LINEAR gradient, red (255,0,0) to blue (0,0,255), angle 0,
over 20-180 x 60-140; and a SPHERICAL one-colour gradient over 20-60 x
150-190 (drawn as a gradient too, not checked here).

solid_nested.dxf: solid hatches over the nested squares, one per style
(colours 1, 3, 5 for normal, outer, ignore), each moved 200 along x.

dense.dxf: limits 0,0-10000,10000, ANSI31 at scale 0.0003 (lines about
0.001 apart) over the whole 10 km square: far too many lines.
"""
import math
import sys
from pathlib import Path

import ezdxf

NESTED = [(20, 180, 1), (60, 140, 16), (85, 115, 0)]


def new(limits=200):
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    # ezdxf writes $LIMMIN and $LIMMAX from the model space layout when it saves.
    msp.dxf.limmin = (0, 0)
    msp.dxf.limmax = (limits, limits)
    msp.add_lwpolyline([(0, 0), (limits, 0), (limits, limits), (0, limits)], close=True,
                       dxfattribs={"color": 1})
    return doc, msp


def square(lo, hi, dx=0.0):
    return [(lo + dx, lo), (hi + dx, lo), (hi + dx, hi), (lo + dx, hi)]


def nested(folder):
    for style, name in ((0, "normal"), (1, "outer"), (2, "ignore")):
        doc, msp = new()
        h = msp.add_hatch(color=5)
        h.set_pattern_fill("ANSI31", color=5, scale=2)
        h.dxf.hatch_style = style
        for lo, hi, flags in NESTED:
            h.paths.add_polyline_path(square(lo, hi), flags=flags)
        doc.saveas(folder / f"nested_{name}.dxf")


def rotated(folder):
    doc, msp = new()
    h = msp.add_hatch(color=5)
    h.set_pattern_fill("ANSI31", color=5, scale=2, angle=30)
    h.dxf.hatch_style = 0
    h.paths.add_polyline_path(square(40, 160), flags=1)
    doc.saveas(folder / "rotated.dxf")


def dashed(folder):
    doc, msp = new()
    h = msp.add_hatch(color=5)
    h.set_pattern_fill("DASHES", color=5, definition=[[0, (0, 0), (0, 8), [10, -5]]])
    h.dxf.hatch_style = 0
    h.paths.add_polyline_path([(20, 20), (180, 20), (180, 90), (20, 90)], flags=1)
    h = msp.add_hatch(color=3)
    h.set_pattern_fill("DOTS", color=3, definition=[[0, (0, 0), (0, 8), [0, -4]]])
    h.dxf.hatch_style = 0
    h.paths.add_polyline_path([(20, 110), (180, 110), (180, 180), (20, 180)], flags=1)
    doc.saveas(folder / "dashed.dxf")


def curved(folder):
    doc, msp = new()
    h = msp.add_hatch(color=5)
    h.set_pattern_fill("ANSI31", color=5, scale=1.5)
    path = h.paths.add_edge_path(flags=1)
    path.add_ellipse((100, 140), major_axis=(70, 0), ratio=0.5, start_angle=0, end_angle=360)
    h = msp.add_hatch(color=5)
    h.set_pattern_fill("ANSI31", color=5, scale=1.5)
    w = math.sqrt(2) / 2
    cx, cy, r = 100, 50, 35
    ring = [(1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1), (1, 0)]
    path = h.paths.add_edge_path(flags=1)
    path.add_spline(
        control_points=[(cx + r * x, cy + r * y) for x, y in ring],
        knot_values=[0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4],
        weights=[1, w, 1, w, 1, w, 1, w, 1],
        degree=2,
    )
    doc.saveas(folder / "curved.dxf")


def mirrored(folder):
    doc, msp = new()
    h = msp.add_hatch(color=5, dxfattribs={"extrusion": (0, 0, -1)})
    h.set_pattern_fill("ANSI31", color=5, scale=2)
    h.dxf.hatch_style = 0
    h.paths.add_polyline_path([(-180, 20), (-20, 20), (-20, 180), (-180, 180)], flags=1)
    doc.saveas(folder / "mirrored.dxf")


def gradient(folder):
    doc, msp = new()
    h = msp.add_hatch()
    h.set_gradient((255, 0, 0), (0, 0, 255), rotation=0, name="LINEAR")
    h.paths.add_polyline_path([(20, 60), (180, 60), (180, 140), (20, 140)], flags=1)
    h = msp.add_hatch()
    h.set_gradient((0, 128, 0), (0, 0, 0), rotation=0, name="SPHERICAL", one_color=1, tint=0.8)
    h.paths.add_polyline_path([(20, 150), (60, 150), (60, 190), (20, 190)], flags=1)
    doc.saveas(folder / "gradient.dxf")


def solid_nested(folder):
    doc, msp = new(600)
    for i, (style, color) in enumerate(((0, 1), (1, 3), (2, 5))):
        h = msp.add_hatch(color=color)
        h.dxf.hatch_style = style
        for lo, hi, flags in NESTED:
            h.paths.add_polyline_path(square(lo, hi, 200 * i), flags=flags)
    doc.saveas(folder / "solid_nested.dxf")


def dense(folder):
    doc, msp = new(10000)
    h = msp.add_hatch(color=5)
    h.set_pattern_fill("ANSI31", color=5, scale=0.0003)
    h.paths.add_polyline_path(square(0, 10000), flags=1)
    doc.saveas(folder / "dense.dxf")


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    nested(folder)
    rotated(folder)
    dashed(folder)
    curved(folder)
    mirrored(folder)
    gradient(folder)
    solid_nested(folder)
    dense(folder)


if __name__ == "__main__":
    main()
