#!/usr/bin/env python3
"""Makes a merge-heavy history of any size quickly, for the history-loading benchmarks.

Usage: bench/make_merge_history.py DIR [COMMITS] [BRANCHES] [--commit-graph] [--split]

COMMITS commits (default 1000000) on main and BRANCHES long-lived branches (default 8); a quarter
of them are merges, a branch into main or main back into a branch, so the history is as tangled
as a long-lived project's. The history's shape is what matters here, not its files: each branch
edits a small file of its own, so a commit costs git fast-import a blob, one small tree and the
commit, and a million commits are made in a few minutes. Messages have subjects of varying length
and, for half the commits, a body; authors vary. Every 2000th commit of main is tagged.
The repository is packed by git repack; --commit-graph also writes git's commit-graph file,
--split writes it as a chain of layers instead (the older three quarters of main, then the rest).
Everything is a deterministic function of the arguments. DIR is replaced.

A million commits take under six minutes on an eight-core machine busy with other work (about
two for the script and fast-import, the rest for repack on three threads; --commit-graph adds
half a minute); bench/history_bench times the result when named by CORVANE_BENCH_REPO, and
repo_probe log against git rev-list --parents --all is the history row to compare.
"""
import os
import random
import shutil
import subprocess
import sys

WORDS = ("state buffer index value count offset length result error node tree entry table "
         "cache flag mode size limit cursor record field handle queue stream token").split()
VERBS = "fix add remove rename move check keep read write parse show hide speed up clean".split()


def subject(rng, serial):
    words = " ".join(rng.choices(WORDS, k=rng.randint(2, 9)))
    return "%s %s (%d)" % (rng.choice(VERBS).capitalize(), words, serial)


def message(rng, serial):
    text = subject(rng, serial) + "\n"
    if rng.random() < 0.5:
        text += "\n" + "\n".join(" ".join(rng.choices(WORDS, k=rng.randint(6, 12)))
                                 for _ in range(rng.randint(1, 3))) + "\n"
    return text


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if not args:
        sys.exit("usage: make_merge_history.py DIR [COMMITS] [BRANCHES] [--commit-graph] [--split]")
    target = args[0]
    commits = int(args[1]) if len(args) > 1 else 1000000
    branches = int(args[2]) if len(args) > 2 else 8
    rng = random.Random(20261216)
    shutil.rmtree(target, ignore_errors=True)
    env = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL="/dev/null")
    subprocess.run(["git", "init", "-q", "-b", "main", target], check=True, env=env)
    # Every branch stays loaded, or fast-import reads their trees back from its pack at each switch;
    # and glibc's default trimming makes it give memory back and take it again at every commit,
    # which alone made a 5,000-commit import take 45 s instead of half a second.
    importer = subprocess.Popen(["git", "-C", target, "fast-import", "--quiet", "--active-branches=%d" % (branches + 8)],
                                stdin=subprocess.PIPE, env=dict(env, MALLOC_TRIM_THRESHOLD_="1000000000"),
                                bufsize=1 << 20)
    out = importer.stdin
    names = ["main"] + ["topic%d" % b for b in range(branches)]
    # Per branch: the version of each branch's file it holds, and the blob mark of each version.
    seen = {name: [0] * len(names) for name in names}
    blob_of = {}  # (file index, version) -> mark
    head = {}
    mark = 0
    when = 1400000000
    main_commits = 0

    def blob(index, version):
        nonlocal mark
        mark += 1
        raw = ("%s version %d\n%s\n" % (names[index], version, subject(rng, version))).encode()
        out.write(b"blob\nmark :%d\ndata %d\n%s\n" % (mark, len(raw), raw))
        blob_of[(index, version)] = mark
        return mark

    def commit(ref, parents, files, serial):
        nonlocal mark, when
        mark += 1
        when += 30 + rng.randrange(90)
        who = serial % 97
        raw = message(rng, serial).encode()
        out.write(b"commit refs/heads/%s\nmark :%d\n" % (ref.encode(), mark))
        out.write(b"author Dev%d <dev%d@example.com> %d +0100\n" % (who, who, when - rng.randrange(3600)))
        out.write(b"committer Dev%d <dev%d@example.com> %d +0000\n" % (who, who, when))
        out.write(b"data %d\n%s\n" % (len(raw), raw))
        if parents:
            out.write(b"from :%d\n" % parents[0])
            for p in parents[1:]:
                out.write(b"merge :%d\n" % p)
        for index, blob_mark in files:
            out.write(b"M 100644 :%d %s.txt\n" % (blob_mark, names[index].encode()))
        out.write(b"\n")
        return mark

    first = [(i, blob(i, 0)) for i in range(len(names))]
    head["main"] = commit("main", [], first, 0)
    for name in names[1:]:
        head[name] = head["main"]
        out.write(b"reset refs/heads/%s\nfrom :%d\n\n" % (name.encode(), head["main"]))
    made = 1
    while made < commits:
        if rng.random() < 0.25:
            side = names[1 + rng.randrange(branches)]
            into, other = ("main", side) if rng.random() < 0.8 else (side, "main")
            if head[into] == head[other]:
                continue
            ours, theirs = seen[into], seen[other]
            files = []
            for i in range(len(names)):
                if theirs[i] > ours[i]:
                    ours[i] = theirs[i]
                    files.append((i, blob_of[(i, ours[i])]))
            head[into] = commit(into, [head[into], head[other]], files, made)
            branch = into
        else:
            branch = names[rng.randrange(len(names))] if rng.random() < 0.7 else "main"
            index = names.index(branch)
            version = seen[branch][index] = made
            head[branch] = commit(branch, [head[branch]], [(index, blob(index, version))], made)
        if branch == "main":
            main_commits += 1
            if main_commits % 2000 == 0:
                out.write(b"reset refs/tags/v%d\nfrom :%d\n\n" % (main_commits // 2000, head["main"]))
        made += 1
    out.close()
    if importer.wait() != 0:
        sys.exit("git fast-import failed")
    git = ["git", "-C", target, "-c", "pack.threads=3"]
    subprocess.run(git + ["repack", "-adq"], check=True, env=env)
    subprocess.run(git + ["checkout", "-q", "main"], check=True, env=env)
    if "--split" in sys.argv:
        # An older layer that git's split form keeps as it is, and a newer one on top.
        older = subprocess.run(git + ["rev-parse", "main~%d" % (main_commits // 4)], check=True, env=env,
                               capture_output=True, text=True).stdout
        subprocess.run(git + ["commit-graph", "write", "--split", "--stdin-commits"], input=older,
                       check=True, env=env, text=True)
        subprocess.run(git + ["commit-graph", "write", "--split=no-merge", "--reachable"], check=True,
                       env=env)
    elif "--commit-graph" in sys.argv:
        subprocess.run(git + ["commit-graph", "write", "--reachable"], check=True, env=env)
    print("made %s: %d commits, %d branches" % (target, commits, branches))


if __name__ == "__main__":
    main()
