"""Makes a library drawing to insert.

Usage: make_library_drawing.py OUT

A line from (0, 0) to (40, 0) on the layer "WALL" (colour 3), a circle of radius 5 at
(40, 0) on "EQUIP" (colour 4), and a rendered linear dimension of the line, 10 above it,
on "DIM".
"""
import sys

import ezdxf

doc = ezdxf.new("R2004")
doc.layers.add("WALL", color=3)
doc.layers.add("EQUIP", color=4)
doc.layers.add("DIM", color=1)
msp = doc.modelspace()
msp.add_line((0, 0), (40, 0), dxfattribs={"layer": "WALL"})
msp.add_circle((40, 0), 5, dxfattribs={"layer": "EQUIP"})
msp.add_linear_dim(base=(0, 10), p1=(0, 0), p2=(40, 0), dxfattribs={"layer": "DIM"}).render()
doc.saveas(sys.argv[1])
