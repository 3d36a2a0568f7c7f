#!/bin/sh
# Makes a work tree with many changed files, for the benchmarks of the window's list of working
# changes: one commit of FILES files (default 20000) in folders of 100, then every file edited, so
# the status lists FILES modified files and nothing else. Usage:
#   bench/make_changed_tree.sh DIR [FILES]
# The work tree is DIR itself. Everything is a deterministic function of FILES. DIR must not exist,
# or be a folder this script made before: anything else is refused.
set -eu
dir=${1:?usage: make_changed_tree.sh DIR [FILES]}
files=${2:-20000}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/own_folder.sh"
. "$here/work_tree_fixture.sh"

start_work_tree "$dir"
cd "$dir"
git init -q -b main .
printf '.corvane-bench-fixture\n' > .git/info/exclude
python3 - "$files" <<'PY'
import os, sys
files = int(sys.argv[1])
for i in range(files):
    folder = f"src/d{i // 100:04d}"
    if i % 100 == 0:
        os.makedirs(folder, exist_ok=True)
    with open(f"{folder}/file{i:06d}.txt", "w") as f:
        f.write(f"file {i}\nline two\n")
PY
git add -A
git -c user.name=Bench -c user.email=bench@example.com commit -q -m initial
python3 - "$files" <<'PY'
import sys
files = int(sys.argv[1])
for i in range(files):
    with open(f"src/d{i // 100:04d}/file{i:06d}.txt", "a") as f:
        f.write("edited\n")
PY
finish_work_tree "$dir"
