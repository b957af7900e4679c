#!/usr/bin/python3
"""Writes the drawings of the paper tests into a folder.

paper_white.dxf: limits 0,0-200,100; a line on a layer of colour 7, a line
on a layer whose true colour is white, a text in true-colour white, a red
circle (ACI 1).
paper_edge.dxf: limits 0,0-297,210 (A4's shape); a 2 mm wide rectangle
exactly on the limits and an upright line of the same width in the middle.
paper_notdrawn.dxf: a line, three REGIONs (ACIS bodies) and one entity of a type no
program knows (ACME_WIDGET).
"""
import sys
from pathlib import Path

import ezdxf


def limits(doc, limmax):
    # Saving copies the model space layout's limits into the header.
    doc.modelspace().dxf_layout.dxf.limmin = (0, 0)
    doc.modelspace().dxf_layout.dxf.limmax = limmax


def white(folder):
    doc = ezdxf.new("R2018", setup=True)
    limits(doc, (200, 100))
    doc.layers.add("INK7", color=7)
    doc.layers.add("TRUEWHITE").rgb = (255, 255, 255)
    msp = doc.modelspace()
    msp.add_line((10, 80), (90, 80), dxfattribs={"layer": "INK7", "lineweight": 100})
    msp.add_line((10, 65), (90, 65), dxfattribs={"layer": "TRUEWHITE", "lineweight": 100})
    text = msp.add_text("WWW", height=20, dxfattribs={"insert": (10, 20), "color": 3})
    text.rgb = (255, 255, 255)
    msp.add_circle((150, 50), 30, dxfattribs={"color": 1, "lineweight": 100})
    doc.saveas(folder / "paper_white.dxf")


def edge(folder):
    doc = ezdxf.new("R2018", setup=True)
    limits(doc, (297, 210))
    msp = doc.modelspace()
    wide = {"color": 5, "lineweight": 200}
    msp.add_lwpolyline([(0, 0), (297, 0), (297, 210), (0, 210)], close=True, dxfattribs=wide)
    msp.add_line((148.5, 20), (148.5, 190), dxfattribs=wide)
    doc.saveas(folder / "paper_edge.dxf")


def not_drawn(folder):
    doc = ezdxf.new("R2018", setup=True)
    msp = doc.modelspace()
    msp.add_line((0, 0), (100, 100))
    for _ in range(3):
        msp.add_region()
    path = folder / "paper_notdrawn.dxf"
    doc.saveas(path)
    # ezdxf writes only types it knows: the stranger goes in by hand, last in ENTITIES.
    text = path.read_text()
    head, tail = text.split("ENTITIES\n", 1)
    body, rest = tail.split("  0\nENDSEC\n", 1)
    stranger = "  0\nACME_WIDGET\n  5\nFFFF0\n330\n1F\n100\nAcDbEntity\n  8\n0\n 10\n5.0\n 20\n5.0\n"
    path.write_text(head + "ENTITIES\n" + body + stranger + "  0\nENDSEC\n" + rest)


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    white(folder)
    edge(folder)
    not_drawn(folder)


if __name__ == "__main__":
    main()
