#!/usr/bin/env bash
# The list beside the directory tree in a real terminal (tmux): Shift-F3 brings the tree
# beside the list, Tab gives it the keys, moving in the tree changes the list, Tab gives
# the keys back; the ARBOR key layout starts with its tree and its key bar. The work
# directory is a file system of its own (a tmpfs in a private mount namespace where that
# is allowed), so the tree read is that small drive's and nothing else changes it.
BIN=$1
source "$(dirname "$0")/lib.sh"

work="$E2E_DIR/work"
mkdir -p "$work"
fill='mkdir -p alpha/deep beta && touch alpha/inner.c beta/b.txt one.txt'
if unshare -m --propagation private true 2>/dev/null; then
    start() {
        e2e_start "${COLS:-100}" "${ROWS:-30}" unshare -m --propagation private sh -c \
            "mount -t tmpfs vxtree '$work' && cd '$work' && $fill && exec '$BIN' $*"
    }
else
    (cd "$work" && eval "$fill")
    start() { e2e_start "${COLS:-100}" "${ROWS:-30}" "$BIN" "$@"; }
fi
cd "$work"
start "$work"
e2e_wait_for "one.txt"
e2e_keys S-F3 S-F3
e2e_wait_for "├─alpha"
e2e_wait_for "└─beta"
e2e_screen | grep -qF "inner.c" && e2e_fail "alpha's list shown too early"

# Tab: the tree reads the keys; Down moves it onto alpha and the list follows.
e2e_keys Tab
e2e_wait_for "F2=Make F3=Read"
e2e_keys Down
e2e_wait_for "inner.c"
e2e_wait_for "╔══ $work/alpha ═"
# Tab again: the list has the keys; Enter goes into deep.
e2e_keys Tab
e2e_wait_for "F1=HELP  ESC=End"
e2e_keys Down Enter
e2e_wait_for "╔══ $work/alpha/deep ═"
e2e_keys Escape
e2e_wait_for "Exit Vormix ?"
e2e_keys y
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"

# The ARBOR key layout: the tree arrangement from the start, with its own key bar.
e2e_tmux kill-session -t e2e
rm -f "$E2E_DIR/exit"
start /AR "$work"
e2e_wait_for "F1=HELP ESC=Quit"
e2e_wait_for "└─beta"
e2e_wait_for "╔══ $work"
e2e_keys Escape
e2e_wait_for "Exit Vormix ?"
e2e_keys y
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code after the ARBOR layout"
# "t" at 160x50 and 80x24: the chooser's frame lies on the panel's own cells (its corner
# where the panel's was, its left side on the panel's first column) and the menu bar
# above stays as it was.
for size in "160 50" "80 24"; do
    read -r COLS ROWS <<<"$size"
    e2e_tmux kill-session -t e2e
    rm -f "$E2E_DIR/exit"
    start "$work"
    e2e_wait_for "TOTAL :"
    before=$(e2e_screen)
    top=$(grep -n "^╔══ " <<<"$before" | head -1 | cut -d: -f1)
    [ -n "$top" ] || e2e_fail "no panel frame at $size"
    e2e_keys t
    e2e_wait_for "F2=Make F3=Read"
    e2e_wait_for "└─beta"
    after=$(e2e_screen)
    [ "$(sed -n 1p <<<"$after")" = "$(sed -n 1p <<<"$before")" ] ||
        e2e_fail "the chooser changed the menu bar at $size"
    sed -n "${top}p" <<<"$after" | grep -q "^╔═══" ||
        e2e_fail "the chooser's top left corner is not the panel's at $size"
    sed -n "$((top + 1))p" <<<"$after" | grep -q "^║" ||
        e2e_fail "the chooser has no left side at $size"
    e2e_keys Escape
    e2e_wait_for "F1=HELP  ESC=End"
    e2e_keys Escape
    e2e_wait_for "Exit Vormix ?"
    e2e_keys y
    code=$(e2e_wait_exit 10)
    [ "$code" = 0 ] || e2e_fail "exit code $code after the chooser at $size"
done
echo "PASS"
