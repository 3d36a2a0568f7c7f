#!/usr/bin/env python3
"""Makes a repository whose history is shaped like a long-lived project's, for the blame and history
loading benchmarks.

Usage: bench/make_long_history.py DIR [COMMITS] [FILES] [BRANCHES] [--commit-graph] [--prose]

COMMITS commits (default 100000) over FILES files (default 3000) in nested folders. Beside main,
BRANCHES long-lived branches (default 8) take commits all along the history; a quarter of all
commits are merges: a branch into main, or main back into a branch. Every ordinary commit edits
one to three files, so most commits leave any one file alone. Three core files have long
histories of their own: src/core/engine/engine.c (about 3000 lines, touched by one commit in
thirty), src/core/parse/parser.c (renamed there from src/parse.c halfway, one in fifty) and
include/core/types.h (one in a hundred). Each branch edits its own zone of every file, so merges
are clean; now and then main renames an ordinary file. Every 2000th commit of main is tagged.
The repository is packed with git's default settings; --commit-graph also writes git's
commit-graph file. With --prose, commits carry messages like a mature project's: a subject, a
body of sentences that recur across the history, sign-off trailers, and merges that list the
subjects they bring in; then `git gc --aggressive` stores many commits as deltas of others, as
the packs of such projects do. Everything is a deterministic function of the arguments. DIR is
replaced.
"""
import os
import random
import shutil
import subprocess
import sys

WORDS = ("state buffer index value count offset length result error node tree entry table "
         "cache flag mode size limit cursor record field handle queue stream token").split()
CORE = [("src/core/engine/engine.c", 3000, 30), ("src/parse.c", 1200, 50), ("include/core/types.h", 600, 100)]
RENAMED = ("src/parse.c", "src/core/parse/parser.c")


SURNAMES = ("Hamano Schindelin Bjarmason Sixt Blau Peff Narebski Stolee Couder Gummerer Duy "
            "Sunshine Wong Steinhardt Rast Eide Pitre Jansen Nieder Hostetler Seidl").split()
VERBS = ("fix teach avoid drop simplify refactor document use stop allow handle reuse rename "
         "introduce remove optimize harden guard clarify").split()
SUBJECTS = ("the object reader|a racy check in the index|the pack writer|quoting of paths|the ref "
            "store|a leak in the walker|config parsing|the progress meter|the test suite|option "
            "parsing|the delta cache|the merge machinery|rename detection|the pager|sparse "
            "checkouts").split("|")


class prose:
    """Messages in the manner of a mature project's history, from a pool of sentences small enough
    that lines recur, as they do where the same people write about the same code for years."""

    def __init__(self, rng):
        self.rng = rng
        self.sentences = [self.sentence() for _ in range(600)]
        self.written = []

    def sentence(self):
        rng = self.rng
        words = [rng.choice(WORDS) for _ in range(rng.randint(6, 14))]
        return "%s %s %s." % (rng.choice(VERBS).capitalize(), rng.choice(SUBJECTS), " ".join(words))

    def message(self, area, author):
        """A new message and its author, or now and then a commit's written before: a fix picked
        onto another branch, a change reapplied after a revert, which keep their author."""
        rng = self.rng
        if self.written and rng.random() < 0.35:
            return self.written[rng.randrange(len(self.written))]
        made = (self.subject(area) + "\n\n" + self.body(author), author)
        self.written.append(made)
        if len(self.written) > 3000:
            self.written.pop(0)
        return made

    def person(self, n):
        name = SURNAMES[n % len(SURNAMES)]
        return "Dev%d %s <dev%d.%s@example.com>" % (n, name, n, name.lower())

    def subject(self, area):
        rng = self.rng
        return "%s: %s %s" % (area, rng.choice(VERBS), rng.choice(SUBJECTS))

    def body(self, author):
        rng = self.rng
        paragraphs = []
        for _ in range(rng.randint(1, 3)):
            lines = [self.sentences[rng.randrange(len(self.sentences))] for _ in range(rng.randint(2, 5))]
            paragraphs.append("\n".join(lines))
        trailers = ["Signed-off-by: %s" % self.person(author)]
        if rng.random() < 0.3:
            trailers.insert(0, "Reviewed-by: %s" % self.person(rng.randrange(37)))
        trailers.append("Signed-off-by: %s" % self.person(0))
        return "\n\n".join(paragraphs) + "\n\n" + "\n".join(trailers) + "\n"


def new_line(rng, n):
    return "    %s_%d = %s(%s, %d);" % (rng.choice(WORDS), n, rng.choice(WORDS), rng.choice(WORDS),
                                       rng.randrange(1000))


class history:
    def __init__(self, out, rng, zones, writer=None):
        self.out = out
        self.writer = writer
        self.rng = rng
        self.zones = zones
        self.mark = 0
        self.time = 1400000000
        self.version = 0
        self.blobs = {}  # id of a file state -> (the state, its blob's mark)

    def data(self, raw):
        self.out.write(b"data %d\n" % len(raw))
        self.out.write(raw)
        self.out.write(b"\n")

    def blob(self, zones):
        """The mark of the file state's blob, written once: merges name blobs that exist."""
        known = self.blobs.get(id(zones))
        if known:
            return known[1]
        self.mark += 1
        self.out.write(b"blob\nmark :%d\n" % self.mark)
        self.data(("\n".join(line for _, lines in zones for line in lines) + "\n").encode())
        self.blobs[id(zones)] = (zones, self.mark)
        return self.mark

    def commit(self, ref, message, parents, changes, deleted=(), author_number=None):
        """changes: {path: zones}; a file is a tuple of zones, each (version, tuple of lines)."""
        marks = {path: self.blob(zones) for path, zones in changes.items()}
        self.mark += 1
        self.time += 60 + self.rng.randrange(60)
        self.out.write(b"commit %s\nmark :%d\n" % (ref.encode(), self.mark))
        author = "Dev%d <dev%d@example.com>" % (self.mark % 37, self.mark % 37)
        if self.writer:
            author = self.writer.person(self.mark % 37 if author_number is None else author_number)
        self.out.write(b"author %s %d +0100\n" % (author.encode(), self.time - 30))
        self.out.write(b"committer %s %d +0000\n" % (author.encode(), self.time))
        self.data(message.encode())
        if parents:
            self.out.write(b"from :%d\n" % parents[0])
            for p in parents[1:]:
                self.out.write(b"merge :%d\n" % p)
        for path in deleted:
            self.out.write(b"D %s\n" % path.encode())
        for path, mark in marks.items():
            self.out.write(b"M 100644 :%d %s\n" % (mark, path.encode()))
        return self.mark

    def edit(self, zones, zone):
        """A few replacements, insertions and deletions in one zone; a new file state."""
        rng = self.rng
        self.version += 1
        lines = list(zones[zone][1])
        for _ in range(rng.randint(1, 3)):
            if lines:
                lines[rng.randrange(len(lines))] = new_line(rng, self.mark)
        if rng.random() < 0.5:
            at = rng.randrange(len(lines) + 1)
            lines[at:at] = [new_line(rng, self.mark) for _ in range(rng.randint(1, 3))]
        if rng.random() < 0.4 and len(lines) > 10:
            at = rng.randrange(len(lines) - 3)
            del lines[at:at + rng.randint(1, 2)]
        changed = list(zones)
        changed[zone] = (self.version, tuple(lines))
        return tuple(changed)


def initial_file(rng, count, zones):
    per = max(1, count // zones)
    return tuple((0, tuple(new_line(rng, i * per + j) for j in range(per))) for i in range(zones))


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not args:
        sys.exit("usage: make_long_history.py DIR [COMMITS] [FILES] [BRANCHES] [--commit-graph] [--prose]")
    target = args[0]
    commits = int(args[1]) if len(args) > 1 else 100000
    files = int(args[2]) if len(args) > 2 else 3000
    branches = int(args[3]) if len(args) > 3 else 8
    rng = random.Random(20261215)
    zones = branches + 1
    shutil.rmtree(target, ignore_errors=True)
    env = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL="/dev/null")
    subprocess.run(["git", "init", "-q", "-b", "main", target], check=True, env=env)
    # Every branch stays loaded in fast-import, and glibc keeps the memory it frees: by default
    # fast-import reads switched-out branches back from its pack and gives memory back and takes
    # it again at every commit, which made it several times slower than this script.
    importer = subprocess.Popen(["git", "-C", target, "fast-import", "--quiet",
                                 "--active-branches=%d" % (branches + 8)], stdin=subprocess.PIPE,
                                env=dict(env, MALLOC_TRIM_THRESHOLD_="1000000000"), bufsize=1 << 20)
    # The messages draw on their own generator: the history's shape is the same with or without.
    writer = prose(random.Random(20261216)) if "--prose" in sys.argv else None
    h = history(importer.stdin, rng, zones, writer)
    pending = {}  # per branch, the subjects of its commits since it was last merged

    # A file is known by a number; each branch maps numbers to (path, zones).
    paths = ["src/m%d/s%d/file%d.c" % (i % 23, i % 7, i) for i in range(files)]
    state = {}
    for i, path in enumerate(paths):
        state[i] = (path, initial_file(rng, 20 + rng.randrange(200), zones))
    core_ids = []
    for path, count, _ in CORE:
        core_ids.append(len(state))
        state[len(state)] = (path, initial_file(rng, count, zones))
    head = {"main": h.commit("refs/heads/main", "start\n", [], {p: z for p, z in state.values()})}
    states = {"main": state}
    names = ["main"] + ["topic%d" % b for b in range(branches)]
    for name in names[1:]:
        head[name] = head["main"]
        states[name] = dict(state)
    made = 1
    renamed = False
    main_commits = 0
    while made < commits:
        roll = rng.random()
        if roll < 0.25 and made > zones:
            # A merge: mostly a branch into main, sometimes main back into a branch.
            side = names[1 + rng.randrange(branches)]
            into, other = ("main", side) if rng.random() < 0.8 else (side, "main")
            if head[into] == head[other]:
                continue
            ours, theirs = states[into], states[other]
            merged, changes, deleted = dict(ours), {}, []
            for key in [k for k, v in ours.items() if theirs[k] is not v]:
                path, z = ours[key]
                tpath, tz = theirs[key]
                if tz is not z:
                    z = tuple(a if a[0] >= b[0] else b for a, b in zip(z, tz))
                    # The same objects again where one side already holds the result, so that
                    # sides that agree are seen to agree by identity.
                    z = tz if z == tz else ours[key][1] if z == ours[key][1] else z
                if into != "main" and tpath != path:
                    deleted.append(path)
                    path = tpath  # renames happen on main only
                merged[key] = theirs[key] if (path, z) == theirs[key] else (path, z)
                if z is not ours[key][1] or path != ours[key][0]:
                    changes[path] = z
            message = "Merge %s into %s\n" % (other, into)
            if writer:
                message = "Merge branch '%s' into %s\n\n* %s:\n%s\n" % (
                    other, into, other, "\n".join("  " + s for s in pending.get(other, [])[-12:]))
                pending[other] = []
            head[into] = h.commit("refs/heads/" + into, message, [head[into], head[other]], changes,
                                  deleted)
            states[into] = merged
        else:
            branch = names[rng.randrange(len(names))] if rng.random() < 0.7 else "main"
            zone = names.index(branch)
            s = dict(states[branch])
            changes, deleted = {}, []
            picks = [rng.randrange(files) for _ in range(rng.randint(1, 3))]
            for key, (_, _, every) in zip(core_ids, CORE):
                if rng.randrange(every) == 0:
                    picks.append(key)
            for key in picks:
                path, z = s[key]
                s[key] = (path, h.edit(z, zone))
                changes[path] = s[key][1]
            if branch == "main" and not renamed and made >= commits // 2:
                # The core parser moves while every branch still knows its old path.
                key = core_ids[1]
                deleted.append(s[key][0])
                s[key] = (RENAMED[1], s[key][1])
                changes[RENAMED[1]] = s[key][1]
                changes.pop(RENAMED[0], None)
                renamed = True
            elif branch == "main" and rng.random() < 0.01:
                key = rng.randrange(files)
                old = s[key][0]
                s[key] = (old.replace(".c", "-%d.c" % made), h.edit(s[key][1], zone))
                deleted.append(old)
                changes.pop(old, None)
                changes[s[key][0]] = s[key][1]
            message = "change %d on %s\n" % (made, branch)
            author = None
            if writer:
                message, author = writer.message(path.split("/")[1], h.mark % 37)
                pending.setdefault(branch, []).append(message.split("\n", 1)[0])
            head[branch] = h.commit("refs/heads/" + branch, message, [head[branch]], changes, deleted,
                                    author)
            states[branch] = s
            if branch == "main":
                main_commits += 1
                if main_commits % 2000 == 0:
                    h.out.write(b"reset refs/tags/v%d\nfrom :%d\n\n" % (main_commits // 2000, head["main"]))
        made += 1
    importer.stdin.close()
    if importer.wait() != 0:
        sys.exit("git fast-import failed")
    if writer:
        subprocess.run(["git", "-C", target, "gc", "-q", "--aggressive"], check=True, env=env)
    else:
        subprocess.run(["git", "-C", target, "repack", "-adq"], check=True, env=env)
    subprocess.run(["git", "-C", target, "checkout", "-q", "main"], check=True, env=env)
    if "--commit-graph" in sys.argv:
        subprocess.run(["git", "-C", target, "commit-graph", "write", "--reachable"], check=True, env=env)
    print("made %s: %d commits, %d files, %d branches" % (target, commits, files, branches))


if __name__ == "__main__":
    main()
