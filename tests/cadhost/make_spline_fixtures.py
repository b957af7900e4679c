#!/usr/bin/python3
"""Writes the spline test drawings into a folder.

spline_triangle.dxf: limits 0,0-200,200, a red frame on the limits and a blue
quadratic spline whose control polygon is a triangle with its top corner at
100,180. spline_triangle.txt: "corner x y" for that corner, then "curve x y"
for points on the true curve (ezdxf's BSpline).

spline_hatches.dxf: solid hatches bounded by a full circle made of a rational
spline edge (centre 50,50, radius 40) and by a full ellipse edge (centre
150,50, axes 40 and 20); a spline with its knots out of order.
"""
import math
import sys
from pathlib import Path

import ezdxf
from ezdxf.math import BSpline

CONTROLS = [(20, 20), (100, 180), (180, 20)]


def triangle(folder):
    doc = ezdxf.new("R2018")
    doc.header["$LIMMIN"] = (0, 0)
    doc.header["$LIMMAX"] = (200, 200)
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (200, 0), (200, 200), (0, 200)], close=True, dxfattribs={"color": 1})
    msp.add_open_spline(CONTROLS, degree=2, dxfattribs={"color": 5})
    doc.saveas(folder / "spline_triangle.dxf")
    curve = BSpline(CONTROLS, order=3)
    with open(folder / "spline_triangle.txt", "w") as out:
        out.write("corner 100 180\n")
        for p in curve.points([i / 20 * curve.max_t for i in range(21)]):
            out.write(f"curve {p.x:.6f} {p.y:.6f}\n")


def hatches(folder):
    doc = ezdxf.new("R2018")
    msp = doc.modelspace()
    # A circle as four rational quadratic quarters.
    w = math.sqrt(2) / 2
    cx, cy, r = 50, 50, 40
    ring = [(1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1), (1, 0)]
    hatch = msp.add_hatch(color=3)
    path = hatch.paths.add_edge_path()
    path.add_spline(
        control_points=[(cx + r * x, cy + r * y) for x, y in ring],
        knot_values=[0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4],
        weights=[1, w, 1, w, 1, w, 1, w, 1],
        degree=2,
    )
    hatch = msp.add_hatch(color=4)
    path = hatch.paths.add_edge_path()
    path.add_ellipse((150, 50), major_axis=(40, 0), ratio=0.5, start_angle=0, end_angle=360)
    bad = msp.add_open_spline([(0, 0), (10, 10), (20, 0), (30, 10)], degree=3)
    bad.knots = [0, 0, 0, 0, 2, 1, 1, 1]
    doc.saveas(folder / "spline_hatches.dxf")


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    triangle(folder)
    hatches(folder)


if __name__ == "__main__":
    main()
