"""Loads a DXF with ezdxf and prints the counts of each entity type in model space.

Usage: audit_dxf.py FILE
Exits 1 when the audit finds an error or applies a fix.
"""
import collections
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
if auditor.has_errors or auditor.has_fixes:
    for entry in auditor.errors + auditor.fixes:
        print("audit:", entry.message)
    sys.exit(1)
counts = collections.Counter(e.dxftype() for e in doc.modelspace())
for kind, count in sorted(counts.items()):
    print(kind, count)
