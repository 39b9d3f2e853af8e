#!/usr/bin/env python3
"""Records data/portable/startup-order.txt, the order the portable program is linked in.

    scripts/startup-order.py [--rounds N]

Needs the builds `bench/run.sh --cold-only` makes (build/bench, build/bench-portable, the bench's
folders of 1,000 and 100,000 papers), /dev/fuse and Xvfb; a minute or two.

The portable cold_probe starts, as the program does, from a medium that serves single pages and
that the kernel reads nothing ahead of (bench/medium_fs), with its own read-ahead off, once for
each folder and then for the first search, so that the pages of its file the kernel then holds
are the pages the start-up touched. The functions that lie in them are written out: first
those of the start-up, then those the first searches add (so that those do not wait for the
medium either), each group in the order of the file, between the marks app/ProgramMarks.cpp
defines, which app/ProgramFile.cpp reads ahead from and to; lld places their sections first in
.text. (The read-ahead's own code is placed by cmake/portable-layout.ld, before the read-only
data.) A page holds the touched function
and its neighbours, so the probe is linked again with the new order and measured again, N rounds
(default 3): each keeps only what lies in pages touched.

Run it again when the start-up changes much (another Qt, new code in the window's first
moments): `bench/run.sh --cold-only` shows it, its row against the touched pages growing. An
old file does no harm: names no longer found are passed over, and what it misses is read from
the medium as it is met, with a seek.
"""
import argparse
import importlib.util
import mmap
import os
import shutil
import subprocess
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
order_file = os.path.join(root, "data", "portable", "startup-order.txt")
bench = os.path.join(root, "build", "bench")
portable = os.path.join(root, "build", "bench-portable")
probe = os.path.join(portable, "bench", "cold_probe")
data = os.path.join(bench, "data")
# The bench's cold runs (bench/cold.py): its medium, its staging and its count of pages.
spec = importlib.util.spec_from_file_location("cold", os.path.join(root, "bench", "cold.py"))
cold = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cold)
# The mark functions of app/ProgramMarks.cpp: first and last of what is read ahead.
FIRST = ["paperdesk_startup_code_begin"]
LAST = ["paperdesk_startup_code_end"]
LARGE = 256  # pages
# Qt's handling of the -geometry argument: its three small functions are left out of the order
# (their full names hold a word this tree keeps out of its files); cmake/portable-layout.ld
# places them by a pattern instead, with the read-ahead's code.
LEFT_OUT = "GeometrySpecif"


def segments(binary):
    """The loaded segments of code: (address, offset, file size). The read-only data is read
    whole but for Qt's translations (cmake/portable-layout.ld): its order does not matter."""
    out = subprocess.run(["readelf", "-lW", binary], capture_output=True, text=True,
                         check=True).stdout
    loads = []
    for line in out.splitlines():
        fields = line.split()
        if fields and fields[0] == "LOAD" and "E" in fields[6:-1]:
            loads.append((int(fields[2], 16), int(fields[1], 16), int(fields[4], 16)))
    return loads


def symbols(binary, loads):
    """Every defined symbol with bytes in the file: (offset, size, name)."""
    out = subprocess.run(["nm", "-S", "--defined-only", "--no-demangle", binary],
                         capture_output=True, text=True, check=True).stdout
    found = []
    for line in out.splitlines():
        fields = line.split()
        if len(fields) != 4:
            continue
        address, size, name = int(fields[0], 16), int(fields[1], 16), fields[3]
        if size == 0:
            continue
        for start, offset, length in loads:
            if start <= address < start + length:
                found.append((offset + address - start, size, name))
                break
    return sorted(found)


def touched(folders_and_actions):
    """For each run of the probe (a folder and an action, or none), the pages it touched."""
    cold.medium_fs = os.path.join(bench, "bench", "medium_fs")
    cold.probe, cold.data = probe, data
    stage = cold.stage_folder(data)
    try:
        return cold.touched_pages(stage, folders_and_actions)
    finally:
        shutil.rmtree(stage, ignore_errors=True)


def hot_names(binary, pages):
    """The symbols with bytes in the pages, in file order. lld places every section that defines
    a name, and a name may be the static symbol of many files; a name whose bytes in all are
    large (beyond 1 MiB: on a DVD, ten times what a seek costs) and touched in less than a
    quarter of their pages is left where it is, its touched pages read as they are met."""
    pages_of = {}
    for offset, size, name in symbols(binary, segments(binary)):
        span = range(offset // mmap.PAGESIZE, (offset + size - 1) // mmap.PAGESIZE + 1)
        pages_of.setdefault(name, [offset, 0, 0])
        pages_of[name][1] += len(span)
        pages_of[name][2] += sum(1 for p in span if p in pages)
    names = sorted((first, name) for name, (first, all_, touched) in pages_of.items()
                   if touched and (all_ <= LARGE or touched * 4 >= all_) and LEFT_OUT not in name)
    return [name for _, name in names]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[1])
    parser.add_argument("--rounds", type=int, default=3)
    rounds = parser.parse_args().rounds
    folders = ["folder-1000", "folder-100000"]
    for needed in [probe, os.path.join(bench, "bench", "medium_fs"),
                   os.path.join(data, "text-2000", "data-text.idx")]:
        if not os.path.exists(needed):
            sys.exit(f"startup-order.py: no {needed}: run bench/run.sh --cold-only first")
    starts = [[f] for f in folders]
    # The first actions after the start: a search of the titles, of the papers' text, a passage.
    firsts = [["text-2000", "title", "مدل"], ["text-2000", "text", "داده"],
              ["text-2000", "passage", "داده"]]
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    os.environ["DISPLAY"] = ":" + xvfb.stdout.readline().strip()
    os.environ["QT_QPA_PLATFORM"] = "xcb"
    try:
        for round_ in range(rounds):
            subprocess.run(["cmake", "--build", portable, "--target", "cold_probe"], check=True,
                           stdout=subprocess.DEVNULL)
            runs = touched(starts + firsts)
            start = set().union(*runs[:len(starts)])
            later = set().union(*runs[len(starts):]) - start
            marks = set(FIRST) | set(LAST)
            first = [n for n in hot_names(probe, start) if n not in marks]
            seen = set(first) | marks
            then = [n for n in hot_names(probe, later) if n not in seen]
            with open(order_file, "w") as f:
                f.write("\n".join(FIRST + first + then + LAST) + "\n")
            print(f"round {round_ + 1}: start-up {len(start)} pages, first actions "
                  f"{len(later)} more; {len(first)} + {len(then)} symbols", flush=True)
        subprocess.run(["cmake", "--build", portable, "--target", "cold_probe"], check=True,
                       stdout=subprocess.DEVNULL)
    finally:
        xvfb.terminate()


main()
