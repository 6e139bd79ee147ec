"""Prints what ezdxf sees of a block and the layers named after it, one fact a line.

Usage: xref_facts.py FILE BLOCK
  block <name> flags=<BLOCK flags> path=<xref path> entities=<count>
  layer <name> flags=<flags>      (every layer named "BLOCK|..." or "BLOCK$...")
  inserts=<count of model-space INSERTs of BLOCK>
"""
import sys

import ezdxf


def main(path, name):
    doc = ezdxf.readfile(path)
    block = doc.blocks.get(name)
    if block is None:
        print(f"block {name} missing")
    else:
        b = block.block
        print(f"block {b.dxf.name} flags={b.dxf.flags} path={b.dxf.get('xref_path', '')} entities={len(block)}")
    for layer in doc.layers:
        if layer.dxf.name.startswith((name + "|", name + "$")):
            print(f"layer {layer.dxf.name} flags={layer.dxf.flags}")
    inserts = [e for e in doc.modelspace().query("INSERT") if e.dxf.name.upper() == name.upper()]
    print(f"inserts={len(inserts)}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
