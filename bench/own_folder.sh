# Sourced by the bench scripts that make large fixtures. take_own_folder DIR makes DIR empty for
# the caller: a folder that does not exist is made and marked as the scripts' own, a folder they
# marked before is emptied, and anything else (a user's repository, work tree or files) is
# refused with a message, never deleted.
own_folder_mark=.corvane-bench-fixture

take_own_folder() {
    if [ -e "$1" ] || [ -L "$1" ]; then
        if [ ! -d "$1" ] || [ -L "$1" ] || [ ! -f "$1/$own_folder_mark" ]; then
            echo "refusing to use $1: it exists and was not made by this script; name a folder that does not exist" >&2
            exit 2
        fi
        rm -rf "$1"
    fi
    mkdir -p "$1"
    echo "made by the Corvane bench scripts; they may delete this folder" > "$1/$own_folder_mark"
}
