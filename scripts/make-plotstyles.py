#!/usr/bin/python3
"""Writes the example plot style tables (.ctb) into a folder, and with
--expect FILE what ezdxf's reader finds in every table of that folder.

ezdxf 0.18 writes .ctb files wrongly on 64-bit Linux (8-byte header
numbers, no trailing NUL), so the header and body are written here.

usage: make-plotstyles.py FOLDER [--expect FILE]
"""
import json
import struct
import sys
import zlib
from pathlib import Path

from ezdxf.addons import acadctb

MAGIC = b"PIAFILEVERSION_2.0,CTBVER1,compress\r\npmzlibcodec"


def save(table, path):
    from io import StringIO
    text = StringIO()
    table.write_content(text)
    body = text.getvalue().encode() + b"\0"
    packed = zlib.compress(body)
    path.write_bytes(MAGIC + struct.pack("<3I", zlib.adler32(packed), len(body), len(packed)) + packed)


def monochrome():
    t = acadctb.new_ctb()
    t.description = "Everything black"
    for aci in range(1, 256):
        t[aci].color = (0, 0, 0)
    return t


def grayscale():
    t = acadctb.new_ctb()
    t.description = "Grey by colour number"
    for aci in range(1, 256):
        g = (aci * 7) % 200
        t[aci].color = (g, g, g)
    return t


def screening():
    t = acadctb.new_ctb()
    t.description = "Object colours at half intensity"
    for aci in range(1, 256):
        t[aci].screen = 50
    return t


def pens():
    """Red thick, green and blue in their own colours at set lineweights."""
    t = acadctb.new_ctb()
    t.description = "Pens by colour"
    t[1].color = (200, 0, 0)
    t[1].set_lineweight(0.70)
    t[3].set_lineweight(0.35)
    t[5].color = (0, 0, 160)
    t[5].set_lineweight(0.13)
    t[7].set_lineweight(0.50)
    return t


TABLES = {"monochrome.ctb": monochrome, "grayscale.ctb": grayscale,
          "screening 50%.ctb": screening, "pens.ctb": pens}


def expected(folder):
    out = {}
    for path in sorted(Path(folder).glob("*.ctb")):
        t = acadctb.load(str(path))
        entries = {}
        for aci in range(1, 256):
            s = t[aci]
            entries[aci] = {"color": list(s.color) if s.color else None, "screen": s.screen,
                            "lineweight": s.get_lineweight()}
        out[path.name] = {"description": t.description, "styles": entries}
    return out


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    if "--expect" in sys.argv:
        Path(sys.argv[sys.argv.index("--expect") + 1]).write_text(json.dumps(expected(folder)))
        return
    for name, make in TABLES.items():
        save(make(), folder / name)


if __name__ == "__main__":
    main()
