#!/usr/bin/env bash
# Makes docs/screenshot.png, the README's picture: the real corvane on a private Xvfb server,
# showing a small repository this script makes. Builds the release programs first when
# build/release has none (CORVANE_PROGRAM names another corvane to show).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
program=${CORVANE_PROGRAM:-$top/build/release/bin/corvane}
if [ ! -x "$program" ]; then
  "$top/tools/bootstrap"
  cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_SANITIZE=none \
    -DCORVANE_BUILD_TESTS=OFF >/dev/null
  cmake --build "$top/build/release" -j "$(nproc)" --target corvane_programs
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A user of our own, so no settings or session of the person running this show up.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache
export XDG_RUNTIME_DIR=$work/runtime CORVANE_DARK=0
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# A small history with a branch, a merge and a tag, at fixed dates so every run draws the same.
repo=$work/corvane-demo
n=0
commit() {
  n=$((n + 1))
  export GIT_AUTHOR_DATE="2026-03-0$((n % 9 + 1))T1$((n % 10)):00:00+01:00"
  export GIT_COMMITTER_DATE=$GIT_AUTHOR_DATE
  git -C "$repo" add -A
  git -C "$repo" commit -q -m "$1"
}
git init -q -b main "$repo"
git -C "$repo" config user.name "Ann Example"
git -C "$repo" config user.email ann@example.com
printf 'Demo\n====\n\nA small project.\n' > "$repo/README.md"
printf 'int main() {\n    return 0;\n}\n' > "$repo/main.c"
commit "Start the project"
printf 'int add(int a, int b) { return a + b; }\n' > "$repo/add.c"
commit "Add the adder"
git -C "$repo" checkout -q -b feature/greeting
printf '#include <stdio.h>\n\nint main() {\n    puts("Hello");\n    return 0;\n}\n' > "$repo/main.c"
commit "Greet the user"
git -C "$repo" checkout -q main
printf 'Demo\n====\n\nA small project that adds numbers.\n' > "$repo/README.md"
commit "Say what the project does"
git -C "$repo" merge -q --no-ff -m "Merge branch 'feature/greeting'" feature/greeting
git -C "$repo" tag -a v1.0 -m "First release"
printf 'int sub(int a, int b) { return a - b; }\n' > "$repo/sub.c"
printf 'Demo\n====\n\nA small project that adds and subtracts numbers.\n' > "$repo/README.md"

exec 3< <(Xvfb -displayfd 1 -screen 0 1200x760x24 -nolisten tcp 2>/dev/null)
pids+=($!)
read -r -t 10 display <&3
export DISPLAY=:$display

"$program" "$repo" >/dev/null 2>&1 &
pids+=($!)
xdotool search --sync --onlyvisible --name corvane-demo >/dev/null
sleep 3  # the history, the details and the diff arrive after the window maps

# The window alone, without the empty screen around it.
eval "$(xdotool search --onlyvisible --name corvane-demo getwindowgeometry --shell | head -n 6)"
xwd -root -silent > "$work/screen.xwd"
python3 "$top/docs/xwd_to_png.py" "$work/screen.xwd" "$top/docs/screenshot.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
echo "wrote docs/screenshot.png"
