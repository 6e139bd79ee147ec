"""The peer of local_listing_bench: the same folder listed with os.scandir and a stat of
each file, into the same JSON reply. Prints the median seconds of the rounds, the
count of files listed and the median processor seconds (user and system), after WARMUPS rounds untimed (a fresh interpreter's first
listing pays for its memory and its first look at the time zone).
Usage: scandir_listing.py FOLDER ROUNDS [WARMUPS]"""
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
    for _ in range(int(sys.argv[3]) if len(sys.argv) > 3 else 0):
        listing(folder)
    times = []
    processor = []
    count = 0
    for _ in range(rounds):
        start = time.perf_counter()
        start_processor = time.process_time()
        _, count = listing(folder)
        processor.append(time.process_time() - start_processor)
        times.append(time.perf_counter() - start)
    times.sort()
    processor.sort()
    print("%.6f %d %.6f" % (times[len(times) // 2], count, processor[len(processor) // 2]))


main()
