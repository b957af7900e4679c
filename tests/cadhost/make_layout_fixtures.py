#!/usr/bin/python3
"""Writes the layout test drawings with ezdxf: a title block on paper
space and a viewport at 1:50 onto model space."""

import sys
from pathlib import Path

import ezdxf


def layouts(path):
    doc = ezdxf.new("R2010")
    doc.header["$LTSCALE"] = 1.0
    doc.header["$LIMMIN"] = (0, 0)
    doc.header["$LIMMAX"] = (4000, 3000)
    doc.layers.add("HIDEME", color=1)
    msp = doc.modelspace()
    # A 4000 x 3000 plan: at 1:50 it is 80 x 60 mm on the paper.
    msp.add_lwpolyline([(0, 0), (4000, 0), (4000, 3000), (0, 3000)], close=True,
                       dxfattribs={"lineweight": 50})
    msp.add_circle((2000, 1500), 500)
    # Far longer than the view: clipped at the viewport's frame.
    msp.add_line((-20000, 1500), (20000, 1500))
    # Frozen in the viewport: never plotted through it.
    msp.add_line((500, 2500), (1500, 2500), dxfattribs={"layer": "HIDEME", "lineweight": 100})

    sheet = doc.layouts.get("Layout1")
    doc.layouts.rename("Layout1", "Sheet1")
    sheet.page_setup(size=(420, 297), margins=(0, 0, 0, 0), units="mm")
    sheet.dxf.limmin = (0, 0)
    sheet.dxf.limmax = (420, 297)
    sheet.add_lwpolyline([(10, 10), (410, 10), (410, 287), (10, 287)], close=True,
                         dxfattribs={"lineweight": 70})
    sheet.add_text("TITLE-SHEET", dxfattribs={"height": 5}).set_placement((300, 20))
    vp = sheet.add_viewport(center=(200, 150), size=(160, 120), view_center_point=(2000, 1500),
                            view_height=6000)
    vp.frozen_layers = ["HIDEME"]

    second = doc.layouts.new("Sheet2")
    second.page_setup(size=(297, 210), margins=(0, 0, 0, 0), units="mm")
    second.dxf.limmin = (0, 0)
    second.dxf.limmax = (297, 210)
    second.add_text("SECOND-SHEET", dxfattribs={"height": 5}).set_placement((20, 20))
    second.add_viewport(center=(150, 100), size=(100, 80), view_center_point=(2000, 1500), view_height=8000)
    doc.saveas(path)


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    layouts(out / "layouts.dxf")


if __name__ == "__main__":
    main()
