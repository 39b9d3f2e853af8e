#!/usr/bin/env python3
"""The program's first moments from a slow medium, for each medium's profile.

    cold.py MEDIUM_FS PROBE DATA [PROFILE...]

MEDIUM_FS is bench/medium_fs, PROBE the portable cold_probe (run from the medium, as the
attendee runs the program), DATA the bench's data folder (folder-1000, folder-100000 and
text-2000 with its index). Prints one row a line, "figure|ours|peer|theirs|ratio|budget", times
in seconds, for bench/run.sh's table. Needs Xvfb, /dev/fuse and the right to mount.

Each figure is set against its floor, what the medium itself needs for the bytes and requests
the run made (bytes / bandwidth + requests x request time + seeks x seek time), and against a
plain `cat` of the files it read through the same medium. Each run starts cold: the medium is
told to drop what the kernel holds of its files first.
"""
import ctypes
import mmap
import os
import shutil
import subprocess
import sys
import tempfile
import time

medium_fs, probe, data = sys.argv[1:4] if __name__ == "__main__" else [None] * 3
profiles = sys.argv[4:] or ["dvd", "usb2", "usb3"]
# The search texts: a common word, a rare one, a short one (bench/text_bench.cpp has them all).
texts = [("common", "داده"), ("rare", "کروماتوگرافی"), ("short", "در")]
if os.environ.get("PAPERDESK_COLD_TEXTS") == "all":
    texts += [(t, t) for t in ["استفاده", "شبکه‌های عصبی", "federated learning", "ی", "in",
                               "یادگیری%عمیق", "یادگیری_عمیق", "fed%learning", "مدل%داده",
                               "le_rning"]]
# A first search with the paper-text box within this on each medium (seconds).
text_budget = {"dvd": 1.0, "usb2": 0.3}
KERNEL_REQUEST = 128 << 10  # the kernel's read-ahead: what it asks at once for a read in order
# A medium that serves single pages, the kernel reading nothing ahead (4 KiB chunks, no
# read-ahead of the kernel's), for counting the pages a run touches; no seek, but as slow as a
# disc otherwise (4 MB/s, 1 ms a request), so that what runs only when a start or a search is
# slow (an animation, a timer) runs.
PAGES = "4,0,1,4,0"
STARTS = {"folder-1000": 1000, "folder-100000": 100000}


def rows_out(*fields):
    print("|".join(str(f) for f in fields), flush=True)


class Medium:
    """The staging folder mounted through medium_fs with a profile."""

    def __init__(self, stage, profile):
        self.mount = tempfile.mkdtemp(prefix="paperdesk-medium-")
        self.process = subprocess.Popen([medium_fs, profile, stage, self.mount],
                                        stderr=subprocess.DEVNULL)
        for _ in range(200):
            if os.path.ismount(self.mount):
                break
            time.sleep(0.02)
        else:
            self.close()
            raise RuntimeError("medium_fs did not mount")
        first = self.counts()["all"]
        self.bandwidth, self.seek, self.request, self.chunk = first[:4]

    def counts(self):
        with open(os.path.join(self.mount, ".medium")) as f:
            return parse(f.read().splitlines())

    def floor(self, served):
        bytes_, requests, seeks = served
        return bytes_ / self.bandwidth + requests * self.request / 1e9 + seeks * self.seek / 1e9

    def sequential(self, size):
        """A sequential read of `size` bytes of one file, as the model has it."""
        requests = -(-size // max(self.chunk, KERNEL_REQUEST))
        return size / self.bandwidth + requests * self.request / 1e9 + self.seek / 1e9

    def cold(self):
        with open(os.path.join(self.mount, ".medium-cold")) as f:
            f.read()

    def cat(self, path):
        self.cold()
        start = time.perf_counter()
        subprocess.run(["cat", os.path.join(self.mount, path)], stdout=subprocess.DEVNULL,
                       check=True)
        return time.perf_counter() - start

    def close(self):
        self.process.terminate()
        self.process.wait()
        os.rmdir(self.mount)


def parse(lines):
    """The medium's lines: {"all": [bandwidth, seek, request, chunk, bytes, requests, seeks],
    path: [bytes, requests, seeks]}."""
    counts = {}
    for i, line in enumerate(lines):
        fields = line.split(" ", 3)
        if i == 0:
            counts["all"] = [int(float(f)) for f in line.split()]
        else:
            counts[fields[3]] = [int(f) for f in fields[:3]]
    return counts


def minus(after, before):
    return {path: [a - b for a, b in zip(served, before.get(path, [0] * len(served)))]
            for path, served in after.items()}


def run_probe(medium, folder, *action, env=None):
    """The probe's phases: {what: (seconds, counts of the medium since the run began)}."""
    medium.cold()
    before = medium.counts()
    exe = os.path.join(medium.mount, "paperdesk")
    launch = time.monotonic_ns()
    out = subprocess.run([exe, os.path.join(medium.mount, folder) + "/", str(launch), *action],
                         capture_output=True, text=True, check=True, env=env).stdout.splitlines()
    phases = {}
    i = 0
    while i < len(out):
        what, ms = out[i].split()
        lines = []
        i += 1
        while i < len(out) and out[i].startswith(" "):
            lines.append(out[i][1:])
            i += 1
        phases[what] = (float(ms) / 1000, minus(parse(lines), before))
    return phases


def served_of(counts, paths=None):
    total = counts["all"][4:] if paths is None else [0, 0, 0]
    if paths is not None:
        for path in paths:
            total = [a + b for a, b in zip(total, counts.get(path, [0, 0, 0]))]
    return total


def stage_folder(root):
    """The medium's contents: the program, and the three program folders (hard links)."""
    stage = os.path.join(data, "cold-stage")
    shutil.rmtree(stage, ignore_errors=True)
    os.makedirs(stage)
    subprocess.run(["strip", "-o", os.path.join(stage, "paperdesk"), probe], check=True)
    for name in ("folder-1000", "folder-100000", "text-2000"):
        os.makedirs(os.path.join(stage, name))
        for f in ("data.mdb", "data-text.idx"):
            if os.path.exists(os.path.join(data, name, f)):
                os.link(os.path.join(data, name, f), os.path.join(stage, name, f))
    # A paper of 5 MB for the copy (its bytes need not be a PDF's for copying).
    papers = os.path.join(stage, "text-2000", "articles", "oral")
    os.makedirs(papers)
    with open(os.path.join(papers, "paper-5mb.pdf"), "wb") as f:
        f.write(os.urandom(5 << 20))
    return stage


def held_pages(path):
    """The numbers of the file's pages the kernel holds (mincore of a view of it)."""
    c = ctypes.CDLL(None, use_errno=True)
    c.mmap.restype = ctypes.c_void_p
    c.mmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_int,
                       ctypes.c_int, ctypes.c_long]
    c.munmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
    c.mincore.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p]
    size = os.path.getsize(path)
    pages = -(-size // mmap.PAGESIZE)
    state = (ctypes.c_ubyte * pages)()
    fd = os.open(path, os.O_RDONLY)
    try:
        view = c.mmap(None, size, mmap.PROT_READ, mmap.MAP_PRIVATE, fd, 0)
        if view in (None, ctypes.c_void_p(-1).value):
            raise OSError(ctypes.get_errno(), "mmap")
        failed = c.mincore(view, size, state) != 0
        c.munmap(view, size)
        if failed:
            raise OSError(ctypes.get_errno(), "mincore")
    finally:
        os.close(fd)
    return {i for i in range(pages) if state[i] & 1}


def touched_pages(stage, runs):
    """The pages of the program's file each run touches, for runs (folder, action...): the
    program with its own read-ahead off, from a medium that serves single pages and the kernel
    reading nothing ahead, so that the pages the kernel then holds are those the run met."""
    medium = Medium(stage, PAGES)
    try:
        env = dict(os.environ, PAPERDESK_COLD_NO_READ_AHEAD="1")
        touched = []
        for folder, *action in runs:
            run_probe(medium, folder, *action, env=env)
            touched.append(held_pages(os.path.join(medium.mount, "paperdesk")))
        return touched
    finally:
        medium.close()


def main():
    stage = stage_folder(data)
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    os.environ["DISPLAY"] = ":" + xvfb.stdout.readline().strip()
    os.environ["QT_QPA_PLATFORM"] = "xcb"
    # The copy goes to memory: its flush to a disk is the target's cost, not the medium's.
    save_dir = tempfile.mkdtemp(prefix="paperdesk-copy-",
                                dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    try:
        touched = {folder: len(pages) * mmap.PAGESIZE
                   for folder, pages in zip(STARTS, touched_pages(stage, [[f] for f in STARTS]))}
        for profile in profiles:
            medium = Medium(stage, profile)
            try:
                measure(medium, profile, save_dir, touched)
            finally:
                medium.close()
    finally:
        xvfb.terminate()
        shutil.rmtree(save_dir, ignore_errors=True)
        shutil.rmtree(stage, ignore_errors=True)


def measure(medium, profile, save_dir, touched):
    cats = {}

    def cat_of(paths):
        for path in paths:
            if path not in cats:
                cats[path] = medium.cat(path.lstrip("/"))
        return sum(cats[p] for p in paths)

    def against(figure, seconds, served, paths, budget_floor="<= 2"):
        floor = medium.floor(served)
        # Nothing read from the medium: the figure is the processor's alone, shown for scale.
        rows_out(figure, seconds, f"floor ({served[0] / 1e6:.1f} MB, {served[1]} req)", floor,
                 seconds / floor if floor > 0 else 0, budget_floor if floor > 0 else "-")
        if paths:
            theirs = cat_of(paths)
            rows_out("  the same", seconds, "cat " + " + ".join(os.path.basename(p) for p in paths),
                     theirs, seconds / theirs, "-")

    # Start-up: to the first paint, against the floor, a `cat` of the program and the catalogue
    # whole, a sequential read of the program's bytes it read and the catalogue, and the budget's
    # peer: a sequential read of the program's pages it touched and the catalogue.
    for folder, n in STARTS.items():
        seconds, counts = run_probe(medium, folder)["paint"]
        catalogue = f"/{folder}/data.mdb"
        against(f"{profile}: start-up, {n} papers", seconds, served_of(counts),
                ["/paperdesk", catalogue])
        size = os.path.getsize(os.path.join(medium.mount, catalogue.lstrip("/")))
        for what, bytes_, budget in (("read", counts.get("/paperdesk", [0])[0], "-"),
                                     ("touched", touched[folder], "<= 1.5")):
            sequential = medium.sequential(bytes_) + medium.sequential(size)
            rows_out("  the same", seconds, f"seq. {bytes_ / 1e6:.1f} MB {what} + catalogue",
                     sequential, seconds / sequential, budget)

    def first(what, action, figure, paths, extra=None):
        phases = run_probe(medium, "text-2000", *action)
        names = list(phases)
        seconds, counts = phases[what]
        before = phases[names[names.index(what) - 1]][1]
        served = [a - b for a, b in zip(served_of(counts), served_of(before))]
        against(f"{profile}: {figure}", seconds, served, paths)
        if extra:
            extra(seconds)

    first("title", ["title", "مدل"], "first title/author search", [])
    for kind, text in texts:
        def budget(seconds):
            if profile in text_budget:
                limit = text_budget[profile]
                rows_out("  the same", seconds, f"{limit * 1000:.0f} ms", limit, seconds / limit,
                         "<= 1")
        first("text", ["text", text], f"first text search, {kind}", ["/text-2000/data-text.idx"],
              budget)
    first("passage", ["passage", texts[0][1]], "tooltip's passage", [])
    target = os.path.join(save_dir, "copy.pdf")
    first("save", ["save", os.path.join(medium.mount, "text-2000/articles/oral/paper-5mb.pdf"),
                   target], "save a copy, 5 MB", ["/text-2000/articles/oral/paper-5mb.pdf"])
    os.remove(target)


if __name__ == "__main__":
    main()
