#!/usr/bin/env python3
"""Makes a repository with a long-history file for the blame benchmark.

Usage: bench/make_blame_history.py DIR [COMMITS] [LINES]

A file of LINES lines (default 5000) is edited over COMMITS commits (default 3000): every commit
replaces, inserts and deletes a few lines; every 60th commit starts a side branch whose commits
edit the top half while the main line edits the bottom half, merged back after four commits each;
halfway through, the file is renamed. The file ends at src/core/engine.c (point
CORVANE_BENCH_BLAME_PATH at it, CORVANE_BENCH_REPO at DIR). Everything is a deterministic function
of the arguments.
"""
import os
import random
import shutil
import subprocess
import sys

WORDS = ("state buffer index value count offset length result error node tree entry table "
         "cache flag mode size limit cursor record field handle queue stream token").split()


def new_line(rng, n):
    return "    %s_%d = %s(%s, %d);" % (rng.choice(WORDS), n, rng.choice(WORDS), rng.choice(WORDS),
                                       rng.randrange(1000))


class writer:
    def __init__(self, out):
        self.out = out
        self.mark = 0
        self.time = 1500000000

    def data(self, text):
        raw = text.encode()
        self.out.write(b"data %d\n" % len(raw))
        self.out.write(raw)
        self.out.write(b"\n")

    def commit(self, ref, message, path, lines, parents, deleted=None):
        self.mark += 1
        self.time += 3600
        self.out.write(b"commit %s\nmark :%d\n" % (ref.encode(), self.mark))
        self.out.write(b"author Dev <dev@example.com> %d +0000\n" % self.time)
        self.out.write(b"committer Dev <dev@example.com> %d +0000\n" % self.time)
        self.data(message)
        if parents:
            self.out.write(b"from :%d\n" % parents[0])
            for p in parents[1:]:
                self.out.write(b"merge :%d\n" % p)
        if deleted:
            self.out.write(b"D %s\n" % deleted.encode())
        self.out.write(b"M 100644 inline %s\n" % path.encode())
        self.data("\n".join(lines) + "\n")
        return self.mark


def edit(rng, lines, low, high, serial):
    """A few replacements, insertions and deletions between lines[low:high]."""
    for _ in range(rng.randint(1, 4)):
        if high > low:
            lines[rng.randrange(low, high)] = new_line(rng, serial)
    if rng.random() < 0.5:
        at = rng.randrange(low, high + 1)
        lines[at:at] = [new_line(rng, serial) for _ in range(rng.randint(1, 3))]
    if rng.random() < 0.4 and high - low > 10:
        at = rng.randrange(low, high - 3)
        del lines[at:at + rng.randint(1, 2)]


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: make_blame_history.py DIR [COMMITS] [LINES]")
    target = sys.argv[1]
    commits = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 5000
    rng = random.Random(20261213)
    shutil.rmtree(target, ignore_errors=True)
    env = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL="/dev/null")
    subprocess.run(["git", "init", "-q", "-b", "main", target], check=True, env=env)
    importer = subprocess.Popen(["git", "-C", target, "fast-import", "--quiet"], stdin=subprocess.PIPE, env=env)
    w = writer(importer.stdin)
    path = "src/engine.c"
    lines = [new_line(rng, i) for i in range(count)]
    head = w.commit("refs/heads/main", "start\n", path, lines, [])
    made = 1
    while made < commits:
        if made == commits // 2:
            w.commit("refs/heads/main", "move the engine\n", "src/core/engine.c", lines, [head], deleted=path)
            head = w.mark
            path = "src/core/engine.c"
            made += 1
            continue
        if made % 60 == 0 and made + 9 < commits:
            # Side branch on the top half, main line on the bottom half, then a merge.
            split = len(lines) // 2
            top, bottom = lines[:split], lines[split:]
            side_head, main_head = head, head
            for _ in range(4):
                edit(rng, top, 0, len(top) - 1, made)
                side_head = w.commit("refs/heads/side", "side %d\n" % made, path, top + bottom, [side_head])
                made += 1
            side_top = list(top)
            top = lines[:split]
            for _ in range(4):
                edit(rng, bottom, 0, len(bottom) - 1, made)
                main_head = w.commit("refs/heads/main", "main %d\n" % made, path, top + bottom, [main_head])
                made += 1
            lines = side_top + bottom
            head = w.commit("refs/heads/main", "merge side\n", path, lines, [main_head, side_head])
            made += 1
            continue
        edit(rng, lines, 0, len(lines) - 1, made)
        head = w.commit("refs/heads/main", "change %d\n" % made, path, lines, [head])
        made += 1
    importer.stdin.close()
    if importer.wait() != 0:
        sys.exit("git fast-import failed")
    subprocess.run(["git", "-C", target, "checkout", "-q", "main"], check=True, env=env)


if __name__ == "__main__":
    main()
