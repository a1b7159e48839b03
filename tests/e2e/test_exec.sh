#!/usr/bin/env bash
# Running commands from the COMMANDER command line in a real terminal: the command runs
# on the terminal's normal screen, its output is there under Ctrl-O, the panels come
# back with Ctrl-O, an interactive command gets the keys, Ctrl-C stops a command and
# not Vormix, and the shell's own lines are still there when Vormix ends.
BIN=$1
source "$(dirname "$0")/lib.sh"

work="$E2E_DIR/work"
mkdir -p "$work"
touch "$work/a.txt"
export SHELL=/bin/sh
e2e_start 100 30 bash -c 'printf "shell-line-%s\n" 1 2 3; exec "$0" /NC "$1"' "$BIN" "$work"
e2e_wait_for "1Help   2Menue  3View"
e2e_wait_for "$work>"

# e2e_wait_file PATH: waits until a command made PATH.
e2e_wait_file() {
    local start=$SECONDS
    while ((SECONDS - start < 10)); do
        [ -e "$1" ] && return 0
        tmux_wait_tick
    done
    e2e_fail "no $1"
}

panels_back() {
    e2e_wait_for "╔══"
    e2e_wait_for "$work>"
}

# A typed command runs; its output waits on the user screen.
e2e_keys -l 'echo out-$((6*7)); touch done1'
e2e_keys Enter
e2e_wait_file "$work/done1"
panels_back
e2e_keys C-o
e2e_wait_for "out-42"
screen=$(e2e_screen)
grep -qE '[╔║╚═]' <<<"$screen" && e2e_fail "panel cells on the user screen"
[ "$(head -n 1 <<<"$screen")" = "shell-line-1" ] || e2e_fail "the shell's lines moved"
grep -qF "$work>echo out-\$((6*7)); touch done1" <<<"$screen" || e2e_fail "the command is not shown above its output"
grep -qx "out-42" <<<"$screen" || e2e_fail "the output is not on a line of its own"
e2e_keys C-o
panels_back

# An interactive command reads the keys typed while it runs.
e2e_keys -l "sh -c 'read x; echo got \$x; touch done2'"
e2e_keys Enter
e2e_wait_for "read x; echo got"
e2e_keys -l 'hello'
e2e_keys Enter
e2e_wait_file "$work/done2"
panels_back
e2e_keys C-o
e2e_wait_for "got hello"
# From the user screen a command runs too and its output joins the rest.
e2e_keys -l 'echo second-$((1+1))'
e2e_keys Enter
e2e_wait_for "second-2"
e2e_screen | grep -q "out-42" || e2e_fail "the earlier output went away"
e2e_keys C-o
panels_back

# Ctrl-C stops the command, not Vormix.
e2e_keys -l 'sleep 100'
e2e_keys Enter
e2e_wait_for "$work>sleep 100"
e2e_keys C-c
panels_back
[ -s "$E2E_DIR/exit" ] && e2e_fail "Vormix ended with the command"
pane_sid=$(ps -o sid= -p "$(e2e_tmux display-message -p -t e2e '#{pane_pid}')" | tr -d ' ')
pgrep -s "$pane_sid" -f '^sleep 100$' >/dev/null && e2e_fail "sleep still runs"
e2e_keys -l 'touch done3'
e2e_keys Enter
e2e_wait_file "$work/done3"
panels_back

e2e_exit_vormix F10
[ "$(e2e_screen | head -n 1)" = "shell-line-1" ] || e2e_fail "the shell's screen moved at exit"
all=$(e2e_tmux capture-pane -p -S - -t e2e)
grep -qE '[╔║╚]' <<<"$all" && e2e_fail "panel cells left on the normal screen after exit"
grep -q "out-42" <<<"$all" || e2e_fail "the commands' output is gone after exit"
echo "PASS"
