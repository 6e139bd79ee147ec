"""Makes a drawing whose references a bind can and cannot take in, as they lie in the
folder the client downloaded into.

Usage: make_bind_set.py FOLDER

- walls.dxf: a line on "WALL" (the copy the client's download wrote);
- kept.dxf: a circle on "KEPT" (a copy that was there before, with the user's edit);
- new.dxf: a line in an R2018 drawing, too new for the host;
- host.dwg: references walls.dxf, kept.dxf, missing.dxf (no such file) and new.dxf, each
  placed once.
"""
import os
import sys

import ezdxf

folder = sys.argv[1]
walls = ezdxf.new("R2004")
walls.layers.add("WALL", color=3)
walls.modelspace().add_line((0, 0), (50, 0), dxfattribs={"layer": "WALL"})
walls.saveas(os.path.join(folder, "walls.dxf"))
kept = ezdxf.new("R2004")
kept.layers.add("KEPT", color=4)
kept.modelspace().add_circle((0, 0), 7, dxfattribs={"layer": "KEPT"})
kept.saveas(os.path.join(folder, "kept.dxf"))
new = ezdxf.new("R2018")
new.modelspace().add_line((0, 0), (5, 5))
new.saveas(os.path.join(folder, "new.dxf"))
host = ezdxf.new("R2004")
for i, name in enumerate(("walls", "kept", "missing", "new")):
    host.add_xref_def("./" + name + ".dxf", name)
    host.modelspace().add_blockref(name, (100 * i, 0))
host.saveas(os.path.join(folder, "host.dwg"))
