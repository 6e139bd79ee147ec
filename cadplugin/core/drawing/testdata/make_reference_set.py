"""Makes a host drawing and the drawings it references, as the client downloads them.

Usage: make_reference_set.py FOLDER

- host.dxf: an empty drawing with a block "walls" of its own (a name taken).
- pipe.dxf: a circle on "PIPE".
- walls.dxf: a line on "WALL" and pipe.dxf attached as "pipe".
- plan.dxf: a line on "PLAN".
- noext: a drawing whose file name has no extension.
"""
import os
import sys

import ezdxf

folder = sys.argv[1]
pipe = ezdxf.new("R2004")
pipe.layers.add("PIPE", color=5)
pipe.modelspace().add_circle((0, 0), 2, dxfattribs={"layer": "PIPE"})
pipe.saveas(os.path.join(folder, "pipe.dxf"))
walls = ezdxf.new("R2004")
walls.layers.add("WALL", color=3)
walls.modelspace().add_line((0, 0), (50, 0), dxfattribs={"layer": "WALL"})
walls.add_xref_def("pipe.dxf", "pipe")
walls.modelspace().add_blockref("pipe", (10, 0))
walls.saveas(os.path.join(folder, "walls.dxf"))
plan = ezdxf.new("R2004")
plan.layers.add("PLAN", color=2)
plan.modelspace().add_line((0, 0), (10, 10), dxfattribs={"layer": "PLAN"})
plan.saveas(os.path.join(folder, "plan.dxf"))
plan.saveas(os.path.join(folder, "noext"))
host = ezdxf.new("R2004")
host.saveas(os.path.join(folder, "host.dxf"))
taken = ezdxf.new("R2004")
taken.blocks.new("plan").add_line((0, 0), (1, 1))
taken.saveas(os.path.join(folder, "taken.dxf"))
