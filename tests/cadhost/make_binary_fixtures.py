#!/usr/bin/python3
"""Writes binary DXF copies of drawings, each beside an ASCII twin saved
from the same document, so that the two hold the same tags:
  make_binary_fixtures.py OUTDIR DRAWING.dxf...
writes OUTDIR/<name>.dxf (ASCII) and OUTDIR/<name>_bin.dxf (binary)."""
import sys
from pathlib import Path

import ezdxf
from ezdxf import recover


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for source in map(Path, sys.argv[2:]):
        try:
            doc = ezdxf.readfile(source)
        except ezdxf.DXFStructureError:
            doc, _ = recover.readfile(source)  # a drawing written by hand
        doc.saveas(out / source.name)
        doc.saveas(out / (source.stem + "_bin.dxf"), fmt="bin")


if __name__ == "__main__":
    main()
