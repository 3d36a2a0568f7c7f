#!/usr/bin/env python3
"""Makes a repository shaped like a long-lived project's history, for blame and history loading.

Usage: bench/make_project_history.py DIR [COMMITS] [FILES]

FILES source files (default 3000) in nested folders are edited over COMMITS commits (default
30000). Each commit edits one to three files; the blamed files (src/core/engine.c,
src/core/parser.c and lib/util/strings.c) are touched by about one commit in forty, so most
commits leave them alone. Long-lived branches ("next", "maint") take commits of their own and are
merged into main often, so about a quarter of main's commits are merges; a few files are renamed
on the way. Everything is a deterministic function of the arguments.
"""
import os
import random
import shutil
import subprocess
import sys

WORDS = ("state buffer index value count offset length result error node tree entry table "
         "cache flag mode size limit cursor record field handle queue stream token").split()
BLAMED = ("src/core/engine.c", "src/core/parser.c", "lib/util/strings.c")


def new_line(rng, n):
    return "    %s_%d = %s(%s, %d);" % (rng.choice(WORDS), n, rng.choice(WORDS), rng.choice(WORDS),
                                       rng.randrange(1000))


def edit(rng, lines, serial):
    """A few replacements, insertions and deletions anywhere in the file."""
    for _ in range(rng.randint(1, 3)):
        lines[rng.randrange(len(lines))] = new_line(rng, serial)
    if rng.random() < 0.5:
        at = rng.randrange(len(lines) + 1)
        lines[at:at] = [new_line(rng, serial) for _ in range(rng.randint(1, 3))]
    if rng.random() < 0.4 and len(lines) > 20:
        at = rng.randrange(len(lines) - 3)
        del lines[at:at + rng.randint(1, 2)]


class writer:
    def __init__(self, out):
        self.out = out
        self.mark = 0
        self.time = 1300000000

    def data(self, text):
        raw = text.encode()
        self.out.write(b"data %d\n" % len(raw))
        self.out.write(raw)
        self.out.write(b"\n")

    def commit(self, ref, message, changes, parents):
        """changes: (path, lines) to write, or (path, None) to delete."""
        self.mark += 1
        self.time += 600
        self.out.write(b"commit %s\nmark :%d\n" % (ref.encode(), self.mark))
        self.out.write(b"author Dev <dev@example.com> %d +0000\n" % self.time)
        self.out.write(b"committer Dev <dev@example.com> %d +0000\n" % self.time)
        self.data(message)
        if parents:
            self.out.write(b"from :%d\n" % parents[0])
            for p in parents[1:]:
                self.out.write(b"merge :%d\n" % p)
        for path, lines in changes:
            if lines is None:
                self.out.write(b"D %s\n" % path.encode())
            else:
                self.out.write(b"M 100644 inline %s\n" % path.encode())
                self.data("\n".join(lines) + "\n")
        return self.mark


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: make_project_history.py DIR [COMMITS] [FILES]")
    target = sys.argv[1]
    commits = int(sys.argv[2]) if len(sys.argv) > 2 else 30000
    file_count = int(sys.argv[3]) if len(sys.argv) > 3 else 3000
    rng = random.Random(20261215)
    shutil.rmtree(target, ignore_errors=True)
    env = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL="/dev/null")
    subprocess.run(["git", "init", "-q", "-b", "main", target], check=True, env=env)
    importer = subprocess.Popen(["git", "-C", target, "fast-import", "--quiet"], stdin=subprocess.PIPE, env=env)
    w = writer(importer.stdin)

    files = {}
    for i in range(file_count):
        path = "src/mod%d/sub%d/file%d.c" % (i % 40, i % 7, i)
        files[path] = [new_line(rng, i) for _ in range(rng.randint(20, 120))]
    for path in BLAMED:
        files[path] = [new_line(rng, 0) for _ in range(3000)]
    names = sorted(files)
    heads = {"main": w.commit("refs/heads/main", "start\n", [(p, files[p]) for p in names], [])}
    # Each branch keeps its own copy of the files it touched since it forked.
    views = {"main": {}, "next": {}, "maint": {}}
    heads["next"] = heads["main"]
    heads["maint"] = heads["main"]

    def content(branch, path):
        return views[branch].get(path, files.get(path))

    made = 1
    renamed = 0
    while made < commits:
        made += 1
        roll = rng.random()
        if roll < 0.25 and made > 10:
            # A merge of a long-lived branch into main; main takes the branch's files.
            side = "next" if rng.random() < 0.7 else "maint"
            for path, lines in views[side].items():
                views["main"][path] = list(lines) if lines is not None else None
            heads["main"] = w.commit("refs/heads/main", "Merge branch '%s'\n" % side,
                                     [(p, l) for p, l in views[side].items()], [heads["main"], heads[side]])
            for path, lines in views["main"].items():
                if lines is None:
                    files.pop(path, None)
                else:
                    files[path] = lines
            views["main"] = {}
            views[side] = {}
            heads[side] = heads["main"]
            continue
        branch = "main" if roll < 0.55 else "next" if roll < 0.9 else "maint"
        changes = []
        touched = BLAMED[rng.randrange(3)] if rng.random() < 0.025 else None
        for _ in range(rng.randint(1, 3)):
            path = touched or names[rng.randrange(len(names))]
            touched = None
            lines = content(branch, path)
            if lines is None:
                continue
            lines = list(lines)
            edit(rng, lines, made)
            views[branch][path] = lines
            changes.append((path, lines))
        if branch == "main" and renamed < 3 and made > commits * (renamed + 1) // 4:
            # A plain rename of an ordinary file, now and then.
            old = names[rng.randrange(len(names))]
            if content("main", old) is not None:
                new = old.replace(".c", "_moved.c")
                views["main"][new] = list(content("main", old))
                views["main"][old] = None
                changes += [(old, None), (new, views["main"][new])]
                names.append(new)
                renamed += 1
        if not changes:
            continue
        heads[branch] = w.commit("refs/heads/" + branch, "change %d\n" % made, changes, [heads[branch]])
    importer.stdin.close()
    if importer.wait() != 0:
        sys.exit("git fast-import failed")
    subprocess.run(["git", "-C", target, "checkout", "-q", "main"], check=True, env=env)


if __name__ == "__main__":
    main()
