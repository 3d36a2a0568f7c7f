#!/usr/bin/env python3
"""Makes a repository with a short history and a great many packed refs, shaped like a hosted
project's: most refs are review and pull-request refs, many are branches in a few deep folders.

Usage: bench/make_many_refs.py DIR [REFS] [COMMITS]

COMMITS commits (default 200) on main. REFS refs (default 500000) are written straight into
.git/packed-refs, each naming one of the commits: four in ten are local branches under
"feature/<team>/", four in ten remote branches of origin under "pr/", one in twenty tags, and the
rest refs git keeps outside branches and tags ("refs/pull/<n>/head"). Everything is a deterministic
function of the arguments. DIR must not exist yet.
"""
import os
import random
import subprocess
import sys


def git(directory, *arguments, text=None):
    environment = dict(os.environ, GIT_AUTHOR_NAME="Bench", GIT_AUTHOR_EMAIL="bench@example.com",
                       GIT_COMMITTER_NAME="Bench", GIT_COMMITTER_EMAIL="bench@example.com",
                       GIT_AUTHOR_DATE="1700000000 +0000", GIT_COMMITTER_DATE="1700000000 +0000")
    return subprocess.run(["git", "-C", directory, *arguments], input=text, env=environment, check=True,
                          capture_output=True, text=True).stdout


def make_history(directory, commits):
    """COMMITS commits on main through fast-import, one small file each; their ids in order."""
    stream = []
    for n in range(commits):
        content = "line %d\n" % n
        stream.append("commit refs/heads/main\nmark :%d\n" % (n + 1))
        stream.append("committer Bench <bench@example.com> %d +0000\n" % (1700000000 + n * 60))
        message = "Change %d\n" % n
        stream.append("data %d\n%s" % (len(message), message))
        if n:
            stream.append("from :%d\n" % n)
        stream.append("M 100644 inline file%d.txt\ndata %d\n%s\n" % (n % 50, len(content), content))
    git(directory, "fast-import", "--quiet", text="".join(stream))
    return git(directory, "rev-list", "--reverse", "main").split()


def ref_names(count):
    """Names of the refs beside main, in no particular order."""
    teams = ["team%02d" % t for t in range(25)]
    for n in range(count):
        kind = n % 20
        if kind < 8:
            yield "refs/heads/feature/%s/topic-%07d" % (teams[n % 25], n)
        elif kind < 16:
            yield "refs/remotes/origin/pr/%07d" % n
        elif kind == 16:
            yield "refs/tags/v%d.%d.%d" % (n // 10000, (n // 100) % 100, n % 100)
        else:
            yield "refs/pull/%d/head" % n


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    directory = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 500000
    commits = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    if os.path.lexists(directory):
        print("refusing to use %s: it exists" % directory, file=sys.stderr)
        sys.exit(2)
    os.makedirs(directory)
    git(directory, "init", "-q", "-b", "main")
    ids = make_history(directory, commits)
    git(directory, "checkout", "-q", "main")
    rng = random.Random(count * 7919 + commits)
    refs = [(name, ids[rng.randrange(len(ids))]) for name in ref_names(count)]
    refs.append(("refs/heads/main", ids[-1]))
    refs.append(("refs/remotes/origin/main", ids[-1]))
    refs.sort()
    git_dir = os.path.join(directory, ".git")
    with open(os.path.join(git_dir, "packed-refs"), "w") as out:
        out.write("# pack-refs with: peeled fully-peeled sorted \n")
        out.writelines("%s %s\n" % (id, name) for name, id in refs)
    os.remove(os.path.join(git_dir, "refs", "heads", "main"))
    git(directory, "remote", "add", "origin", "https://example.com/project.git")


if __name__ == "__main__":
    main()
