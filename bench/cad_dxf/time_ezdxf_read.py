"""Prints the seconds ezdxf takes to read a DXF file: time_ezdxf_read.py FILE"""
import sys
import time

import ezdxf

start = time.perf_counter()
doc = ezdxf.readfile(sys.argv[1])
elapsed = time.perf_counter() - start
print(f"{elapsed:.3f} {len(doc.modelspace())}")
