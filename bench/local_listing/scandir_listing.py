"""The peer of local_listing_bench: the same folder listed with os.scandir and a stat of
each file, into the same JSON reply. Prints the median seconds of the rounds and the
count of files listed.
Usage: scandir_listing.py FOLDER ROUNDS"""
import json
import os
import stat
import sys
import time


def listing(folder):
    files = []
    with os.scandir(folder) as entries:
        for entry in entries:
            if entry.is_dir():
                continue
            st = entry.stat()
            files.append({"N": entry.name,
                          "R": not (st.st_mode & stat.S_IWUSR),
                          "T": time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(st.st_mtime))})
    return json.dumps(files, ensure_ascii=False, separators=(",", ":")) + "\n", len(files)


def main():
    folder, rounds = sys.argv[1], int(sys.argv[2])
    times = []
    count = 0
    for _ in range(rounds):
        start = time.perf_counter()
        _, count = listing(folder)
        times.append(time.perf_counter() - start)
    times.sort()
    print("%.6f %d" % (times[len(times) // 2], count))


main()
