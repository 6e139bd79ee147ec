"""Writes the rich fixture drawing: every entity kind the host models, blocks with
attributes, an xref block, layouts with plot settings, a named dictionary with xrecords,
xdata, an extension dictionary and Chinese texts. R2004, code page 936.

Usage: make_rich.py OUT.dxf
"""
import math
import sys

import ezdxf
from ezdxf.math import Vec3


def main(path):
    doc = ezdxf.new("R2004", setup=True)
    doc.encoding = "gbk"  # written as $DWGCODEPAGE ANSI_936
    doc.header["$INSUNITS"] = 4
    doc.header["$LTSCALE"] = 2.5

    doc.appids.add("MYAPP")
    doc.appids.add("PLUGIN_META")
    doc.layers.add("图层一", color=1)
    doc.layers.add("FROZEN", color=2).freeze()
    locked = doc.layers.add("LOCKED", color=3)
    locked.lock()
    doc.layers.add("OFF", color=4).off()
    doc.layers.add("CENTERLINES", color=5, linetype="CENTER")
    doc.layers.add("TRUECOLOR").rgb = (10, 20, 30)
    doc.styles.add("HZ", font="txt.shx").dxf.bigfont = "gbcbig.shx"
    song = doc.styles.add("SONG", font="simsun.ttc")
    # The TrueType description in the style's ACAD xdata: bit 25 bold (bit 24 italic),
    # charset 134 (GB 2312) in bits 8-15, pitch and family 2.
    song.set_xdata("ACAD", [(1000, "宋体"), (1071, 0x2000000 | (134 << 8) | 2)])

    title = doc.blocks.new("TITLE_BLOCK", base_point=(0, 0))
    title.add_lwpolyline([(0, 0), (180, 0), (180, 56), (0, 56)], close=True)
    for i, (tag, prompt) in enumerate([("图号", "图号"), ("名称", "名称"), ("设计", "设计"),
                                       ("日期", "日期"), ("HIDDEN", "hidden")]):
        attdef = title.add_attdef(tag, (5, 5 + 10 * i), dxfattribs={"height": 3.5, "style": "HZ", "prompt": prompt})
        if tag == "HIDDEN":
            attdef.is_invisible = True
    bolt = doc.blocks.new("BOLT")
    bolt.add_circle((0, 0), 2)
    bolt.add_line((-3, 0), (3, 0))
    doc.blocks.new("NESTED").add_blockref("BOLT", (1, 1))
    doc.add_xref_def(r"parts\base_plate.dxf", "XREF_BASE")

    msp = doc.modelspace()
    line = msp.add_line((0, 0, 0), (3512345.6789, 1.000000123, 0.1),
                        dxfattribs={"layer": "图层一", "color": 3, "linetype": "DASHED",
                                    "lineweight": 35, "ltscale": 0.5})
    line.set_xdata("MYAPP", [(1000, "中文 xdata"), (1070, 7), (1040, 2461390.851574074),
                             (1002, "{"), (1000, "nested"), (1002, "}"), (1010, (1, 2, 3))])
    xdict = line.new_extension_dict()
    xdict.add_xrecord("LINE_INFO").reset([(1, "扩展"), (70, 5), (40, 0.1)])

    msp.add_arc((10, 10), 5, 30, 250, dxfattribs={"thickness": 1.5})
    msp.add_circle((20, 20), 1.000000123, dxfattribs={"true_color": ezdxf.rgb2int((200, 100, 50))})
    msp.add_ellipse((30, 30), major_axis=(4, 1), ratio=0.5, start_param=0.3, end_param=4.0)
    msp.add_lwpolyline([(0, 0, 0.5, 0.5, 0.4), (10, 0, 1, 2, 0), (10, 10, 0, 0, -0.5), (0, 10)],
                       format="xyseb", close=True)
    msp.add_lwpolyline([(0, 20), (5, 25)], dxfattribs={"const_width": 0.7})
    msp.add_polyline2d([(0, 0), (5, 5), (10, 0)], close=True)
    msp.add_polyline3d([(0, 0, 0), (1, 2, 3), (4, 5, 6)])
    msp.add_text("单行文字 Text", dxfattribs={"height": 2.5, "rotation": 15, "width": 0.8,
                                          "style": "HZ", "oblique": 10}).set_placement(
        (40, 40), align=ezdxf.enums.TextEntityAlignment.MIDDLE_CENTER)
    mtext = msp.add_mtext("多行文字\\P第二行 \u0e01 outside GBK, escaped \\U+4E2D " + "长" * 300, dxfattribs={"char_height": 3, "style": "SONG"})
    mtext.dxf.insert = (50, 50)
    mtext.dxf.width = 40
    hatch = msp.add_hatch(color=2)
    hatch.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True)
    pattern = msp.add_hatch(color=3)
    pattern.set_pattern_fill("ANSI31", scale=2, angle=45)
    edges = pattern.paths.add_edge_path()
    edges.add_line((0, 0), (10, 0))
    edges.add_arc((10, 5), 5, -90, 90)
    edges.add_line((10, 10), (0, 0))
    msp.add_spline(fit_points=[(0, 0), (5, 5), (10, 0), (15, 5)])
    msp.add_open_spline([(0, 0), (2, 4), (6, 4), (8, 0)])
    msp.add_point((1, 2, 3), dxfattribs={"thickness": 2})
    msp.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)])
    msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1), (0, 1, 0)])
    msp.add_xline((0, 0), (1, 1))
    msp.add_ray((5, 5), (0, 1))
    msp.add_leader([(0, 0), (5, 5), (10, 5)])
    msp.add_mline([(0, 0), (10, 0), (10, 10)])
    msp.add_linear_dim(base=(0, 5), p1=(0, 0), p2=(10, 0)).render()
    msp.add_linear_dim(base=(0, 5), p1=(0, 0), p2=(10, 0), angle=30).render()
    aligned = msp.add_aligned_dim(p1=(0, 0), p2=(10, 5), distance=2)
    aligned.dimension.dxf.dimtype = 1 | 32  # ezdxf makes it a rotated one; this is a true aligned one
    aligned.render()
    msp.add_radius_dim(center=(50, 0), radius=5, angle=45).render()
    msp.add_diameter_dim(center=(60, 0), radius=5, angle=45).render()
    msp.add_angular_dim_2l(base=(5, 5), line1=((0, 0), (10, 0)), line2=((0, 0), (10, 10))).render()
    msp.add_angular_dim_3p(base=(5, 5), center=(0, 0), p1=(10, 0), p2=(0, 10)).render()
    msp.add_ordinate_x_dim(feature_location=(3, 4), offset=(1, 2)).render()

    ref = msp.add_blockref("TITLE_BLOCK", (100, 0), dxfattribs={"rotation": 90, "xscale": 2, "yscale": 2})
    ref.add_auto_attribs({"图号": "A-001", "名称": "总装配图", "设计": "张三", "日期": "2024-01-02",
                          "HIDDEN": "x"})
    ref.set_xdata("PLUGIN_META", [(1000, "title"), (1071, 123456)])
    for i in range(3):
        msp.add_blockref("BOLT", (200 + 10 * i, 0))
    minsert = msp.add_blockref("BOLT", (300, 0))
    minsert.grid(size=(2, 3), spacing=(5, 6))
    msp.add_blockref("XREF_BASE", (0, -100))
    sheet = doc.blocks.new("SHEET")
    sheet.add_blockref("TITLE_BLOCK", (10, 10)).add_auto_attribs({"图号": "S-1", "名称": "嵌套"})
    msp.add_blockref("SHEET", (1000, 0))

    root = doc.rootdict
    data = root.add_new_dict("MYAPP_DATA")
    data.add_xrecord("PROJECT").reset([(1, "项目"), (1, "second"), (70, 3), (90, 123456),
                                       (40, 3512345.6789), (330, line.dxf.handle)])
    sub = data.add_new_dict("SUB")
    sub.add_xrecord("INNER").reset([(1, "内"), (71, 2), (91, 77)])

    a3 = doc.layouts.new("A3 横向")
    a3.page_setup(size=(420, 297), margins=(5, 5, 5, 5), units="mm", scale=1,
                  name="A3 设置", device="DWG To PDF.pc3")
    a3.dxf_layout.dxf.current_style_sheet = "monochrome.ctb"
    a3.add_viewport(center=(210, 148), size=(400, 280), view_center_point=(0, 0), view_height=300)
    a3.add_line((0, 0), (420, 297))
    a4 = doc.layouts.new("A4")
    a4.page_setup(size=(297, 210), margins=(0, 0, 0, 0), units="mm", scale=(1, 2), rotation=1)
    doc.layouts.get("Layout1").add_circle((5, 5), 3)

    doc.saveas(path)


if __name__ == "__main__":
    main(sys.argv[1])
