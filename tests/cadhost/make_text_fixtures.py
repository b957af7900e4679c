#!/usr/bin/python3
"""Writes the drawings of the text tests into a folder.

Limits 0,0-420,297 (A3 at 1:1: a drawing unit is a paper millimetre).

text_fonts.dxf: one TEXT per style, 5 high, each a word of its own:
  y 280  ARIALWORD    style ARIAL, arial.ttf
  y 265  TIMESWORD    style TIMES, times.ttf
  y 250  ROMANSWORD   style ROMANS, romans.shx with big font extfont2.shx, and 図面 after it
  y 235  MINCHOWORD   style MINCHO, msmincho.ttc, and 明朝 after it
  y 220  BOLDWORD     style BOLDFAM: arialbi.ttf, and ACAD data family "Arial", bold and italic
  y 205  WIDEWORD     style WIDE, arial.ttf, width factor 2, oblique 15

text_mtext.dxf: MTEXT, height 5 unless said:
  (20, 280) top left, width 100: a long Latin paragraph of words "alpha01" ... "alpha24"
  (20, 180) top left, no width: "small{\\H2x;BIG}small"
  (250, 280) top left, width 60: a Japanese paragraph without spaces (48 characters)
  (250, 150) top left, width 0: "X\\PY" with line spacing factor 2 (exact)
  (20, 120) middle centre (5), width 80: "MIDDLE"
  (250, 90) top left: "\\S12/25;" stacked, and "\\Lunder\\l" and "\\Zzz;plain" (an unknown code)
  (20, 60) two static columns 50 wide, gutter 10, height 40: "COLONE\\NCOLTWO"
  (200, 40) "QZ" seen from below (extrusion -Z): it reads right to left from x 200

text_flags.dxf: TEXT and attributes, height 5 unless said:
  (80, 280)  "BACKWARD" backward (71 = 2): it runs leftwards from x 80
  (20, 260)  "UPSIDE" upside down (71 = 4)
  (20..220, 240) "FITTED" FIT between the two points
  (20..120, 220) "ALIGNED" ALIGNED between the two points
  (300, 200) "R" "C" "M" texts right, centre, middle justified at that point (y 200, 185, 170)
  (20, 200)  "%%dDEG %%p1 %%c5 100%%% %%176 ^I^J^ car"
  (20, 180)  model space ATTDEF, tag "TAGNAME", value "DEFAULTVAL"
  (20, 160)  block TB inserted: ATTRIB "SHOWN" style TIMES rotated 90,
             ATTRIB "HIDDENVAL" invisible, and the block's constant ATTDEF "CONSTVAL"
"""
import sys
from pathlib import Path

import ezdxf
from ezdxf.enums import TextEntityAlignment, MTextEntityAlignment


def new_doc():
    doc = ezdxf.new("R2018")
    doc.header["$LIMMIN"] = (0, 0)
    doc.header["$LIMMAX"] = (420, 297)
    return doc


def fonts(folder):
    doc = new_doc()
    doc.styles.new("ARIAL", dxfattribs={"font": "arial.ttf"})
    doc.styles.new("TIMES", dxfattribs={"font": "times.ttf"})
    doc.styles.new("ROMANS", dxfattribs={"font": "romans.shx", "bigfont": "extfont2.shx"})
    doc.styles.new("MINCHO", dxfattribs={"font": "msmincho.ttc"})
    bold = doc.styles.new("BOLDFAM", dxfattribs={"font": "arialbi.ttf"})
    bold.set_extended_font_data("Arial", bold=True, italic=True)
    doc.styles.new("WIDE", dxfattribs={"font": "arial.ttf", "width": 2, "oblique": 15})
    msp = doc.modelspace()
    for y, style, word in [(280, "ARIAL", "ARIALWORD"), (265, "TIMES", "TIMESWORD"),
                           (250, "ROMANS", "ROMANSWORD 図面"), (235, "MINCHO", "MINCHOWORD 明朝"),
                           (220, "BOLDFAM", "BOLDWORD"), (205, "WIDE", "WIDEWORD")]:
        msp.add_text(word, dxfattribs={"style": style, "height": 5, "insert": (20, y)})
    doc.saveas(folder / "text_fonts.dxf")


def mtext(folder):
    doc = new_doc()
    doc.styles.new("ARIAL", dxfattribs={"font": "arial.ttf"})
    msp = doc.modelspace()
    attribs = {"style": "ARIAL", "char_height": 5}
    words = " ".join("alpha%02d" % i for i in range(1, 25))
    msp.add_mtext(words, dxfattribs=dict(attribs, insert=(20, 280), width=100, attachment_point=1))
    msp.add_mtext("small{\\H2x;BIG}small", dxfattribs=dict(attribs, insert=(20, 180), attachment_point=1))
    japanese = "図面の表題欄に記入する文字列は、設計者が指定した書式に従って自動的に整えられます。折り返しの確認用です。"
    msp.add_mtext(japanese, dxfattribs=dict(attribs, insert=(250, 280), width=60, attachment_point=1))
    msp.add_mtext("X\\PY", dxfattribs=dict(attribs, insert=(250, 150), attachment_point=1,
                                           line_spacing_factor=2, line_spacing_style=2))
    msp.add_mtext("MIDDLE", dxfattribs=dict(attribs, insert=(20, 120), width=80, attachment_point=5))
    msp.add_mtext("\\S12/25; \\Lunder\\l \\Zzz;plain", dxfattribs=dict(attribs, insert=(250, 90),
                                                                        attachment_point=1))
    msp.add_mtext("QZ", dxfattribs=dict(attribs, insert=(200, 40), attachment_point=1, extrusion=(0, 0, -1)))
    msp.add_mtext_static_columns(["COLONE", "COLTWO"], width=50, gutter_width=10, height=40,
                                 dxfattribs=dict(attribs, insert=(20, 60)))
    doc.saveas(folder / "text_mtext.dxf")


def flags(folder):
    doc = new_doc()
    doc.styles.new("ARIAL", dxfattribs={"font": "arial.ttf"})
    doc.styles.new("TIMES", dxfattribs={"font": "times.ttf"})
    msp = doc.modelspace()
    base = {"style": "ARIAL", "height": 5}
    msp.add_text("BACKWARD", dxfattribs=dict(base, insert=(80, 280), text_generation_flag=2))
    msp.add_text("UPSIDE", dxfattribs=dict(base, insert=(20, 260), text_generation_flag=4))
    msp.add_text("FITTED", dxfattribs=base).set_placement((20, 240), (220, 240), TextEntityAlignment.FIT)
    msp.add_text("ALIGNED", dxfattribs=base).set_placement((20, 220), (120, 220), TextEntityAlignment.ALIGNED)
    for y, word, align in [(200, "R", TextEntityAlignment.BOTTOM_RIGHT), (185, "C", TextEntityAlignment.BOTTOM_CENTER),
                           (170, "M", TextEntityAlignment.MIDDLE)]:
        msp.add_text(word, dxfattribs=base).set_placement((300, y), align=align)
    msp.add_text("%%dDEG %%p1 %%c5 100%%% %%176 ^I^J^ car", dxfattribs=dict(base, insert=(20, 200)))
    msp.add_attdef("TAGNAME", (20, 180), "DEFAULTVAL", dxfattribs=base)
    block = doc.blocks.new("TB")
    block.add_attdef("SHOWN", (0, 0), "", dxfattribs=dict(base, style="TIMES", rotation=90))
    block.add_attdef("HIDDEN", (20, 0), "", dxfattribs=dict(base, flags=1))
    block.add_attdef("CONST", (40, 0), "CONSTVAL", dxfattribs=dict(base, flags=2))
    insert = msp.add_blockref("TB", (20, 160))
    insert.add_auto_attribs({"SHOWN": "SHOWNVAL", "HIDDEN": "HIDDENVAL"})
    doc.saveas(folder / "text_flags.dxf")


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    fonts(folder)
    mtext(folder)
    flags(folder)


if __name__ == "__main__":
    main()
