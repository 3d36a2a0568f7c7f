#!/bin/sh
# Makes a large synthetic repository with git fast-import, for the object-reading and tree
# comparison benchmarks. Usage:
#   bench/make_synthetic_repo.sh DIR [COMMITS] [FILES] [BRANCHES]
# Defaults: 200000 commits over 20000 files on 8 branches that merge back into main. Every commit
# edits a few files (a line changed, added or removed), some commits rename or delete a file,
# and every 50th commit on a side branch is merged. Then the repository is packed with git's
# default settings. The content is a deterministic function of the parameters, so the figures
# can be reproduced; a small one (for example 5000 commits, 2000 files) takes seconds.
# DIR must not exist, or be a folder this script made before: anything else is refused.
set -eu
. "$(cd "$(dirname "$0")" && pwd)/own_folder.sh"
dir=${1:?usage: make_synthetic_repo.sh DIR [COMMITS] [FILES] [BRANCHES]}
commits=${2:-200000}
files=${3:-20000}
branches=${4:-8}

take_own_folder "$dir"
git init -q --bare "$dir"
python3 - "$commits" "$files" "$branches" <<'PY' | git -C "$dir" fast-import --quiet
import random, sys, zlib
commits, files, branches = (int(x) for x in sys.argv[1:4])
random.seed(20240611)
out = sys.stdout.buffer
def w(s): out.write(s.encode() if isinstance(s, str) else s)

def text(path, version):
    lines = [f"{path} line {i}: {random.getrandbits(32):08x}" for i in range(20 + zlib.crc32(path.encode()) % 200)]
    return "\n".join(lines) + "\n"

paths = [f"src/d{i % 97}/sub{i % 13}/file{i}.txt" for i in range(files)]
content = {}
mark = 0
w("reset refs/heads/main\n")
# First commit: every file.
mark += 1
w(f"commit refs/heads/main\nmark :{mark}\ncommitter Bench <bench@example.com> 1600000000 +0000\ndata 8\ninitial\n")
for p in paths:
    data = text(p, 0).encode()
    content[p] = data
    w(f"M 100644 inline {p}\ndata {len(data)}\n"); w(data); w("\n")
heads = {"main": mark}
for b in range(branches):
    heads[f"side{b}"] = mark
names = list(heads)
for n in range(1, commits):
    branch = names[n % len(names)] if n % 3 == 0 else "main"
    mark += 1
    w(f"commit refs/heads/{branch}\nmark :{mark}\ncommitter Bench <bench@example.com> {1600000000 + n * 60} +0000\n")
    msg = f"change {n}\n"
    w(f"data {len(msg)}\n{msg}from :{heads[branch]}\n")
    if branch == "main" and n % 50 == 0:
        side = names[1 + (n // 50) % (len(names) - 1)]
        w(f"merge :{heads[side]}\n")
    for _ in range(random.randint(1, 4)):
        p = random.choice(paths)
        if p not in content:
            continue
        lines = content[p].split(b"\n")
        i = random.randrange(len(lines))
        lines[i] = f"edited in {n}".encode()
        data = b"\n".join(lines)
        content[p] = data
        w(f"M 100644 inline {p}\ndata {len(data)}\n"); w(data); w("\n")
    # Renames happen on main only: a side branch may not have the path main knows it by.
    if n % 97 == 0 and branch == "main":
        p = random.choice(paths)
        if p in content:
            new = p.replace(".txt", f"-moved{n}.txt")
            w(f"R {p} {new}\n")
            content[new] = content.pop(p)
            paths.append(new)
    heads[branch] = mark
PY
git -C "$dir" symbolic-ref HEAD refs/heads/main
git -C "$dir" repack -adq
echo "made $dir: $commits commits, $files files, $branches side branches"
