# Reads a directory CSV file as a spreadsheet would (GBK, CR LF records, quoted fields) and
# prints its records as JSON, one a line; exits 1 when a line ends without CR LF.
import csv
import json
import sys

data = open(sys.argv[1], "rb").read()
if data.replace(b"\r\n", b"").count(b"\n"):
    sys.exit(1)
with open(sys.argv[1], encoding="gbk", newline="") as f:
    for record in csv.reader(f):
        print(json.dumps(record, ensure_ascii=False))
