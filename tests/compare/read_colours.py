"""Prints the colours of a drawing as ezdxf reads them: "layer NAME R,G,B" for every layer
and "entity HANDLE R,G,B" (or "bylayer") for every model-space entity.

Usage: read_colours.py DRAWING
"""
import sys

import ezdxf
from ezdxf import colors


def rgb(entity):
    if entity.dxf.hasattr("true_color"):
        return ",".join(str(c) for c in colors.int2rgb(entity.dxf.true_color))
    return "bylayer" if entity.dxf.get("color", 256) == 256 else f"aci{entity.dxf.color}"


def main(path):
    doc = ezdxf.readfile(path)
    for layer in doc.layers:
        print("layer", layer.dxf.name, rgb(layer))
    for entity in doc.modelspace():
        print("entity", entity.dxf.handle, rgb(entity))


if __name__ == "__main__":
    main(sys.argv[1])
