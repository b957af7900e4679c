#!/usr/bin/env python3
"""Prints the attributes of every model space INSERT of a DXF file as JSON,
read by ezdxf's recover loader (which decodes \\U+XXXX escapes):
[[[tag, text], ...], ...] in file order."""
import json
import sys

from ezdxf import recover

doc, _ = recover.readfile(sys.argv[1])
inserts = [[[a.dxf.tag, a.dxf.text] for a in e.attribs]
           for e in doc.modelspace() if e.dxftype() == "INSERT"]
print(json.dumps(inserts, ensure_ascii=False))
