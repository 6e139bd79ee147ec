"""Prints each block reference of a drawing as "layout|block|TAG=text;TAG=text", one a line,
in layout order. Usage: read_title_frames.py IN.dxf"""
import re
import sys

import ezdxf


def decoded(text):
    # ezdxf keeps the \U+XXXX escapes of texts it wrote for a code page that lacks them.
    return re.sub(r"\\U\+([0-9a-fA-F]{4})", lambda m: chr(int(m.group(1), 16)), text)


doc = ezdxf.readfile(sys.argv[1])
for layout in doc.layouts:
    for ref in layout.query("INSERT"):
        texts = ";".join(f"{a.dxf.tag}={decoded(a.dxf.text)}" for a in ref.attribs)
        print(f"{layout.name}|{ref.dxf.name}|{texts}")
