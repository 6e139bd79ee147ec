"""Writes a drawing of COUNT model-space entities (lines, circles, arcs, texts, polylines,
inserts with an attribute, in turn) for the DXF benchmark: make_bench_drawing.py COUNT OUT.dxf"""
import sys

import ezdxf


def main(count, path):
    doc = ezdxf.new("R2004")
    doc.encoding = "gbk"
    doc.layers.add("图层", color=2)
    block = doc.blocks.new("MARK")
    block.add_circle((0, 0), 1)
    block.add_attdef("NO", (0, 0))
    msp = doc.modelspace()
    for i in range(count):
        x, y = (i % 1000) * 10.123456789, (i // 1000) * 10.987654321
        kind = i % 6
        if kind == 0:
            msp.add_line((x, y), (x + 5.5, y + 3.25), dxfattribs={"layer": "图层"})
        elif kind == 1:
            msp.add_circle((x, y), 2.75)
        elif kind == 2:
            msp.add_arc((x, y), 3.5, 10, 200)
        elif kind == 3:
            msp.add_text(f"文字 {i}", dxfattribs={"insert": (x, y), "height": 2.5})
        elif kind == 4:
            msp.add_lwpolyline([(x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1)], close=True)
        else:
            msp.add_blockref("MARK", (x, y)).add_attrib("NO", str(i), (x, y))
    doc.saveas(path)


if __name__ == "__main__":
    main(int(sys.argv[1]), sys.argv[2])
