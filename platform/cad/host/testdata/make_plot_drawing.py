"""Makes the drawing of the host's plot tests.

Usage: make_plot_drawing.py OUT

Model space: an A3 frame (0,0)-(420,297) with the title "总装配图" (style HZ, SimSun) at
(300,20), and away from it the text "偏移目标" at (600,400). Layout "Sheet" (A3
landscape, no plot device yet): the paper text "图纸空间" at (20,20) and a viewport
centred at (210,150), 200 x 120, showing model space around (600,400), 60 high.
"""
import sys

import ezdxf

doc = ezdxf.new("R2010")
doc.styles.new("HZ", dxfattribs={"font": "simsun.ttc"})
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (420, 0), (420, 297), (0, 297)], close=True)
msp.add_text("总装配图", dxfattribs={"style": "HZ", "height": 7, "insert": (300, 20)})
msp.add_text("偏移目标", dxfattribs={"style": "HZ", "height": 5, "insert": (590, 398)})
sheet = doc.layouts.new("Sheet")
sheet.page_setup(size=(420, 297), margins=(0, 0, 0, 0), units="mm")
sheet.add_text("图纸空间", dxfattribs={"style": "HZ", "height": 5, "insert": (20, 20)})
sheet.add_viewport(center=(210, 150), size=(200, 120), view_center_point=(600, 400),
                   view_height=60)
doc.saveas(sys.argv[1])
