#!/bin/sh
# Makes two copies of a mature project's history for timing history loads without a commit-graph
# file: one packed as a fresh clone receives it, one as `git gc --aggressive` leaves it.
#
# Usage: bench/make_fetched_history.sh DIR [COMMITS]
#
# DIR/made is made by bench/make_long_history.py (COMMITS commits, default 70000, over 3000 files
# and 8 long-lived branches, with --prose: long recurring messages, then `git gc --aggressive`).
# That is about 850,000 objects at the default size, the shape of a twenty-year-old project.
#   DIR/fetched.git  `git clone --no-local --bare` of it: one pack written by pack-objects as it
#                    answers a fetch (commits first, in recency order; deltas reused from DIR/made)
#   DIR/aggressive.git  a local clone, sharing DIR/made's pack as `git gc --aggressive` wrote it
# Neither copy has a commit-graph file, and neither writes one later (gc.writeCommitGraph,
# fetch.writeCommitGraph and gc.auto are turned off), so both git and the program read the packs.
# Compare, pinned to one core, e.g.:
#   taskset -c 3 /usr/bin/time -v build/release/bin/repo_probe log DIR/fetched.git >/dev/null
#   taskset -c 3 /usr/bin/time -v git -C DIR/fetched.git rev-list --parents --all >/dev/null
# Everything is a deterministic function of the arguments. DIR is replaced.
set -eu

if [ $# -lt 1 ]; then
    echo "usage: make_fetched_history.sh DIR [COMMITS]" >&2
    exit 2
fi
dir=$1
commits=${2:-70000}
here=$(cd "$(dirname "$0")" && pwd)
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null

rm -rf "$dir"
mkdir -p "$dir"
python3 "$here/make_long_history.py" "$dir/made" "$commits" 3000 8 --prose
git clone -q --bare --no-local "$dir/made" "$dir/fetched.git"
git clone -q --bare "$dir/made" "$dir/aggressive.git"
for copy in "$dir/fetched.git" "$dir/aggressive.git"; do
    rm -rf "$copy/objects/info/commit-graph" "$copy/objects/info/commit-graphs"
    git -C "$copy" config gc.writeCommitGraph false
    git -C "$copy" config fetch.writeCommitGraph false
    git -C "$copy" config gc.auto 0
    echo "$copy: $(git -C "$copy" count-objects -v | tr '\n' ' ')"
    ls -l "$copy/objects/pack"
done
