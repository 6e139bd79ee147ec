"""Writes the drawing that stamps are drawn into: R2004, with the stamp layer and style.

Usage: make_stamp_base.py OUT.dxf
"""
import sys

import ezdxf

doc = ezdxf.new("R2004")
doc.layers.add("VEVuzAdurozEreZizud", color=1)
doc.styles.add("TessalaneSignStyle", font="simsun.ttc")
doc.modelspace().add_line((0, 0), (1, 0))
doc.saveas(sys.argv[1])
