#!/usr/bin/python3
"""ezdxf's view of a binary DXF file, for the save tests:
  binary_tags.py attribs FILE   the attributes of every model space INSERT
                                as JSON, [[[tag, text], ...], ...], escapes
                                decoded
  binary_tags.py diff OLD NEW   the tags that differ between two files as
                                JSON, [[index, code, old, new], ...]; a
                                differing tag count is one entry with
                                index -1 and the two counts."""
import json
import re
import sys

import ezdxf
from ezdxf.lldxf.tagger import binary_tags_loader


def attribs(path):
    # readfile takes binary files (the recover loader does not) but leaves
    # \U+XXXX escapes as they are: they are decoded here as recover's
    # pattern finds them (its decode_dxf_unicode raises when a text also
    # holds a lower-case escape, which the pattern leaves).
    doc = ezdxf.readfile(path)

    def text(t):
        return re.sub(r"\\U\+([A-F0-9]{4})", lambda m: chr(int(m.group(1), 16)), t)

    return [[[a.dxf.tag, text(a.dxf.text)] for a in e.attribs]
            for e in doc.modelspace() if e.dxftype() == "INSERT"]


def tags(path):
    with open(path, "rb") as f:
        data = f.read()
    # Raw bytes for strings: the comparison must not depend on decoding.
    return [(t.code, t.value) for t in binary_tags_loader(data, errors="surrogateescape")]


def diff(old, new):
    a, b = tags(old), tags(new)
    if len(a) != len(b):
        return [[-1, 0, len(a), len(b)]]
    return [[i, x[0], str(x[1]), str(y[1])] for i, (x, y) in enumerate(zip(a, b)) if x != y]


def main():
    if sys.argv[1] == "attribs":
        print(json.dumps(attribs(sys.argv[2]), ensure_ascii=False))
    else:
        print(json.dumps(diff(sys.argv[2], sys.argv[3]), ensure_ascii=False))


if __name__ == "__main__":
    main()
