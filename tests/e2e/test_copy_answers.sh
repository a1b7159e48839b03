#!/usr/bin/env bash
# Answers to the overwrite question in a real terminal (tmux), checked on disk: "c" copies
# the directory data (x1 ... x6) where data already holds an x3 dated in the future; Only
# new at the x3 question keeps that x3 and copies every file missing there.
BIN=$1
source "$(dirname "$0")/lib.sh"

work="$E2E_DIR/work"
mkdir -p "$work/src/data" "$work/dst/data"
for n in 1 2 3 4 5 6; do printf 'new %s\n' "$n" > "$work/src/data/x$n"; done
printf 'future\n' > "$work/dst/data/x3"
touch -d '2099-01-01 12:00' "$work/dst/data/x3"
cd "$work/src"
e2e_start 100 30 "$BIN" /VX "$work/src" "$work/dst"
e2e_wait_for "data"

# The cursor on data: c, the destination offered (the other list), the mask, Yes to
# " Copy with subdirectories ? ", then Only new ("e") at the question about x3.
e2e_keys Down c
e2e_wait_for "Destination :"
e2e_keys Enter
e2e_wait_for "Mask :"
e2e_keys Enter
e2e_wait_for " Copy with subdirectories ? "
e2e_keys y
e2e_wait_for " FILE EXISTS !, Copy file ? "
e2e_keys e

for n in 1 2 4 5 6; do
    for _ in $(seq 200); do
        [ -f "$work/dst/data/x$n" ] && break
        tmux_wait_tick
    done
    [ "$(cat "$work/dst/data/x$n" 2>/dev/null)" = "new $n" ] || e2e_fail "x$n was not copied"
done
[ "$(cat "$work/dst/data/x3")" = future ] || e2e_fail "Only new replaced the newer x3"
ls -A "$work/dst/data" | grep -q '\.vx-' && e2e_fail "a temporary file was left"

e2e_exit_vormix Escape
echo "PASS"
