"""Makes the drawings of the drawing-check tests.

Usage: make_check_drawings.py FOLDER

A.dxf and B.dxf, each with the frame block "TK_A1" (outline 841 x 594;
attribute definitions 图名, 图号, 比例, the scale reference REF of height 100, and the
signature field 设计 with an empty default at (50.5, 20), height 2.5; the texts "A&B<1>"
and "x=2"), and the block "NOTE" (no frame).
- A.dxf: frames at (0,0) 总平面图 / S-01 and at (1000,0) 立面图 / S-02; layers WALL
  (colour 7), ROOF, Defpoints and "X|REF"; styles BAD (font "missing_font"), TT (Arial.TTF)
  and GOOD (txt, which the host ships).
- B.dxf: frames at (0,0) 剖面图 / S-01 (the code of A's first) and at (1000,0) with an
  empty 图名 and the code S-03.
"""
import os
import sys

import ezdxf


def frame_block(doc):
    block = doc.blocks.new("TK_A1")
    block.add_lwpolyline([(0, 0), (841, 0), (841, 594), (0, 594)], close=True)
    for tag, x, height in (("图名", 700, 5), ("图号", 700, 5), ("比例", 700, 3.5),
                           ("REF", 10, 100)):
        block.add_attdef(tag, (x, 30), dxfattribs={"height": height})
    block.add_attdef("设计", (50.5, 20), text="", dxfattribs={"height": 2.5})
    block.add_text("A&B<1>", dxfattribs={"insert": (600, 10), "height": 3})
    block.add_text("x=2", dxfattribs={"insert": (600, 5), "height": 3})
    doc.blocks.new("NOTE").add_circle((0, 0), 1)


def drawing(path, frames, extras):
    doc = ezdxf.new("R2010")
    frame_block(doc)
    msp = doc.modelspace()
    for (x, name, code) in frames:
        ref = msp.add_blockref("TK_A1", (x, 0))
        ref.add_auto_attribs({"图名": name, "图号": code, "比例": "1:100"})
    msp.add_blockref("NOTE", (-50, -50))
    extras(doc)
    doc.saveas(path)


def a_extras(doc):
    doc.layers.add("WALL", color=7)
    doc.layers.add("ROOF", color=1)
    doc.layers.add("X|REF")
    doc.styles.new("BAD", dxfattribs={"font": "missing_font"})
    doc.styles.new("TT", dxfattribs={"font": "Arial.TTF"})
    doc.styles.new("GOOD", dxfattribs={"font": "txt"})


folder = sys.argv[1]
drawing(os.path.join(folder, "A.dxf"), [(0, "总平面图", "S-01"), (1000, "立面图", "S-02")], a_extras)
drawing(os.path.join(folder, "B.dxf"), [(0, "剖面图", "S-01"), (1000, "", "S-03")],
        lambda doc: None)
