"""Makes the drawing of the layout manager's tests.

Usage: make_layout_drawing.py OUT [--on-plan-b]

A drawing (R2004) with the layouts "Layout1" (a viewport showing model space) and
"Plan B" (tab 2, A4 landscape paper), a block "PART" and a line in model space. With
--on-plan-b it is saved on "Plan B" ($TILEMODE 0, "Plan B" owning "*Paper_Space").
Prints, one a line: the block record handles of Layout1, Plan B and PART, and the
number (group 69) of Layout1's viewport.
"""
import sys

import ezdxf

out = sys.argv[1]
doc = ezdxf.new("R2004")
doc.modelspace().add_line((0, 0), (100, 50))
part = doc.blocks.new("PART")
part.add_circle((0, 0), 5)
layout1 = doc.layouts.get("Layout1")
viewport = layout1.add_viewport(center=(150, 100), size=(200, 120), view_center_point=(50, 25),
                                view_height=60)
plan_b = doc.layouts.new("Plan B")
plan_b.page_setup(size=(297, 210), margins=(5, 5, 5, 5), units="mm")
if "--on-plan-b" in sys.argv:
    doc.layouts.set_active_layout("Plan B")
    doc.header["$TILEMODE"] = 0
print(layout1.block_record_handle)
print(plan_b.block_record_handle)
print(part.block_record.dxf.handle)
print(viewport.dxf.id)
doc.saveas(out)
