# Sourced by the bench scripts that make work trees for the status benchmarks, after own_folder.sh.
# start_work_tree DIR: git runs without the machine's or the user's settings, as in the
# benchmarks, and DIR is made the script's own (see take_own_folder).
# finish_work_tree NAME: in the work tree, once its files are written: the clock passes the second
# of the last write and the index records fresh stat data, so that no entry is racily clean and
# every reader decides unchanged files by their stat alone; then a line says what NAME holds.
start_work_tree() {
    export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
    take_own_folder "$1"
}

finish_work_tree() {
    sleep 1
    git update-index -q --refresh || true
    echo "made $1: $(git ls-files | wc -l) tracked files, $(git --no-optional-locks status --porcelain | wc -l) status lines"
}
