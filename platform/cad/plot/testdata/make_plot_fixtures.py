"""Writes the drawings the plot tests plot, into the folder given as the only argument.

frame_a3.dxf  an A3 title frame (block "TK_A3" with attributes) inserted at (1000, 500),
              Chinese texts in a SimSun style and an .shx style, an mtext, a wide polyline,
              a solid hatch, circle, arc and ellipse.
line.dxf      one line (10,10)-(110,60) and a point at (0,0) and (200,100) corners
              (a 200 x 100 box of lines on layer "BOX").
text_line.dxf a text "X" at (150,80), then a line (10,10)-(110,60); the tests give the
              text the escapes they try.
insert.dxf    block "B" holding a line (0,0)-(10,0), inserted at (50,50) turned 90 degrees
              and scaled 2; a line on an off layer and one on a layer that is not plotted.
"""
import math
import sys

import ezdxf


def frame(folder):
    doc = ezdxf.new("R2010")
    doc.styles.new("HZ", dxfattribs={"font": "simsun.ttc"})
    doc.styles.new("SHX", dxfattribs={"font": "txt.shx", "bigfont": "gbcbig.shx"})
    doc.layers.add("TK", color=7)
    doc.layers.add("RED", color=1)
    block = doc.blocks.new("TK_A3")
    block.add_lwpolyline([(0, 0), (420, 0), (420, 297), (0, 297)], close=True,
                         dxfattribs={"layer": "0"})
    block.add_lwpolyline([(25, 5), (415, 5), (415, 292), (25, 292)], close=True,
                         dxfattribs={"const_width": 0.7})
    # title block: 180 x 56 in the lower right corner
    block.add_lwpolyline([(235, 5), (235, 61), (415, 61)])
    for y in (19, 33, 47):
        block.add_line((235, y), (415, y))
    block.add_line((295, 5), (295, 61))
    block.add_text("设计单位", dxfattribs={"style": "HZ", "height": 5, "insert": (240, 51)})
    block.add_text("图名", dxfattribs={"style": "HZ", "height": 5, "insert": (240, 37)})
    block.add_text("图号", dxfattribs={"style": "SHX", "height": 5, "insert": (240, 23)})
    block.add_attdef("DRAWNAME", (300, 37), dxfattribs={"style": "HZ", "height": 5})
    block.add_attdef("DRAWCODE", (300, 23), dxfattribs={"style": "HZ", "height": 5})
    msp = doc.modelspace()
    ref = msp.add_blockref("TK_A3", (1000, 500), dxfattribs={"layer": "TK"})
    ref.add_attrib("DRAWNAME", "总平面布置图", (1300, 537), dxfattribs={"style": "HZ", "height": 5})
    ref.add_attrib("DRAWCODE", "A3-001", (1300, 523), dxfattribs={"style": "HZ", "height": 5})
    msp.add_text("说明：本图尺寸以毫米计", dxfattribs={"style": "HZ", "height": 7,
                                                   "insert": (1040, 760), "layer": "RED"})
    centred = msp.add_text("居中标题", dxfattribs={"style": "HZ", "height": 10})
    centred.set_placement((1210, 740), align=ezdxf.enums.TextEntityAlignment.MIDDLE_CENTER)
    msp.add_mtext("第一行说明\\P第二行说明", dxfattribs={"style": "HZ", "char_height": 4,
                                                    "insert": (1040, 700)})
    msp.add_circle((1100, 600), 30)
    msp.add_arc((1200, 600), 30, 0, 180, dxfattribs={"color": 3})
    msp.add_ellipse((1300, 600), major_axis=(40, 0), ratio=0.5)
    msp.add_lwpolyline([(1050, 650), (1150, 650)], dxfattribs={"const_width": 4})
    hatch = msp.add_hatch(color=5)
    hatch.paths.add_polyline_path([(1350, 650), (1390, 650), (1390, 690), (1350, 690)])
    doc.saveas(f"{folder}/frame_a3.dxf")


def line(folder):
    doc = ezdxf.new("R2010")
    doc.layers.add("BOX")
    msp = doc.modelspace()
    msp.add_line((10, 10), (110, 60))
    doc.saveas(f"{folder}/line.dxf")


def text_line(folder):
    doc = ezdxf.new("R2010")
    msp = doc.modelspace()
    msp.add_text("X", dxfattribs={"height": 10, "insert": (150, 80)})
    msp.add_line((10, 10), (110, 60))
    doc.saveas(f"{folder}/text_line.dxf")


def insert(folder):
    doc = ezdxf.new("R2010")
    doc.layers.add("OFF").off()
    doc.layers.add("NOPLOT").dxf.plot = 0
    block = doc.blocks.new("B")
    block.add_line((0, 0), (10, 0))
    msp = doc.modelspace()
    msp.add_blockref("B", (50, 50), dxfattribs={"rotation": 90, "xscale": 2, "yscale": 2})
    msp.add_line((0, 0), (100, 0), dxfattribs={"layer": "OFF"})
    msp.add_line((0, 0), (0, 100), dxfattribs={"layer": "NOPLOT"})
    doc.saveas(f"{folder}/insert.dxf")


if __name__ == "__main__":
    frame(sys.argv[1])
    line(sys.argv[1])
    text_line(sys.argv[1])
    insert(sys.argv[1])
