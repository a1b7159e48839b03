#!/usr/bin/env bash
# The file commands of the COMMANDER layout in a real terminal (tmux), checked on disk:
# F5 copies the file under the cursor into the other list's directory, F6 moves one
# there, F7 makes a directory, F8 deletes a file.
BIN=$1
source "$(dirname "$0")/lib.sh"

work="$E2E_DIR/work"
mkdir -p "$work/src" "$work/dst"
printf 'alpha\n' > "$work/src/a.txt"
printf 'beta\n' > "$work/src/b.txt"
printf 'gamma\n' > "$work/src/c.txt"
cd "$work/src"
e2e_start 100 30 "$BIN" /NC "$work/src" "$work/dst"
e2e_wait_for "c.txt"
e2e_wait_for "1Help"

wait_file() {  # wait_file TEST PATH: waits until `test TEST PATH` holds
    for _ in $(seq 200); do
        test "$1" "$2" && return 0
        tmux_wait_tick
    done
    e2e_fail "timed out waiting for test $1 $2"
}
wait_gone() {
    for _ in $(seq 200); do
        [ -e "$1" ] || return 0
        tmux_wait_tick
    done
    e2e_fail "timed out waiting for $1 to go"
}

# F5 on a.txt: "Destination :" offers the other list, "New name :" the file's name.
e2e_keys Down F5
e2e_wait_for "Destination :"
e2e_keys Enter
e2e_wait_for "New name :"
e2e_keys Enter
wait_file -f "$work/dst/a.txt"
[ "$(cat "$work/dst/a.txt")" = alpha ] || e2e_fail "the copy does not hold the file's bytes"
[ -f "$work/src/a.txt" ] || e2e_fail "the copy took the source away"

# F6 on b.txt: Move, into the other list's directory.
e2e_keys Down F6
e2e_wait_for "Rename"
e2e_keys m
e2e_wait_for "Destination :"
e2e_keys Enter
wait_file -f "$work/dst/b.txt"
wait_gone "$work/src/b.txt"

# F7: a new directory with its parents.
e2e_keys F7
e2e_wait_for "Create path :"
e2e_keys n e w / d e e p Enter
e2e_wait_for "Create path"
e2e_keys Enter
wait_file -d "$work/src/new/deep"

# F8 on c.txt after its question.
e2e_keys End F8
e2e_wait_for "Delete ' c.txt ' ?"
e2e_keys y
wait_gone "$work/src/c.txt"
[ -f "$work/dst/a.txt" ] || e2e_fail "the delete took another file"

e2e_exit_vormix F10
echo "PASS"
