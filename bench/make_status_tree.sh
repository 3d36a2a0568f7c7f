#!/bin/sh
# Makes a large work tree for the status benchmark: the synthetic repository of
# make_synthetic_repo.sh with FILES files (default 100000) checked out, then a few hundred
# changes of every kind the status shows. Usage:
#   bench/make_status_tree.sh DIR [FILES]
# The work tree is DIR/work (point CORVANE_BENCH_STATUS_TREE at it); DIR/origin.git is the
# repository it was cloned from. Everything is a deterministic function of FILES. DIR must not
# exist, or be a folder this script made before: anything else is refused.
set -eu
dir=${1:?usage: make_status_tree.sh DIR [FILES]}
files=${2:-100000}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/own_folder.sh"
. "$here/work_tree_fixture.sh"

start_work_tree "$dir"
"$here/make_synthetic_repo.sh" "$dir/origin.git" 20 "$files" 1
git clone -q "$dir/origin.git" "$dir/work"
cd "$dir/work"

# Every 1000th file edited, every 5000th deleted, a few executable; a folder of new files, and
# an ignored folder that the status must skip.
git ls-files | awk 'NR % 1000 == 0' | while read -r f; do echo edited >> "$f"; done
git ls-files | awk 'NR % 5000 == 1' | while read -r f; do rm "$f"; done
git ls-files | awk 'NR % 7000 == 3' | while read -r f; do chmod +x "$f"; done
mkdir -p new build
for i in $(seq 1 200); do echo "new file $i" > "new/file$i.txt"; done
for i in $(seq 1 2000); do echo "build output $i" > "build/out$i.o"; done
printf 'build/\n*.log\n' > .gitignore

finish_work_tree "$dir/work"
