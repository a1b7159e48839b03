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
# The first start takes the external editor and viewer from the environment: two
# recorders that write the bytes of their argument where the test finds them.
printf '#!/bin/sh\nprintf %%s "$1" > "%s/edited"\n' "$E2E_DIR" > "$E2E_DIR/edit-rec"
printf '#!/bin/sh\nprintf %%s "$1" > "%s/viewed"\n' "$E2E_DIR" > "$E2E_DIR/view-rec"
chmod +x "$E2E_DIR/edit-rec" "$E2E_DIR/view-rec"
export VISUAL="$E2E_DIR/edit-rec" PAGER="$E2E_DIR/view-rec"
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

# The external editor and viewer (Alt-F4, Alt-F3) on a name made of shell syntax get
# exactly the name, and nothing in it runs.
rm -f "$work/a.txt"
name="it's \$(touch PWNED) \`touch PWNED\`;x"
touch "$work/$name"
e2e_keys C-r
e2e_wait_for "it's"
e2e_keys End M-F4
e2e_wait_file "$E2E_DIR/edited"
panels_back
e2e_keys M-F3
e2e_wait_file "$E2E_DIR/viewed"
panels_back
[ "$(cat "$E2E_DIR/edited")" = "$name" ] || e2e_fail "the editor got '$(cat "$E2E_DIR/edited")'"
[ "$(cat "$E2E_DIR/viewed")" = "$name" ] || e2e_fail "the viewer got '$(cat "$E2E_DIR/viewed")'"
[ -e "$work/PWNED" ] && e2e_fail "a file name ran as a command"

e2e_exit_vormix F10
[ "$(e2e_screen | head -n 1)" = "shell-line-1" ] || e2e_fail "the shell's screen moved at exit"
all=$(e2e_tmux capture-pane -p -S - -t e2e)
grep -qE '[╔║╚]' <<<"$all" && e2e_fail "panel cells left on the normal screen after exit"
grep -q "out-42" <<<"$all" || e2e_fail "the commands' output is gone after exit"
e2e_stop_server

# --print-last-dir: the directory the active list shows when Vormix ends, after a cd
# typed on the command line, for the calling shell to change to.
mkdir -p "$work/next dir"
e2e_start 100 30 "$BIN" /NC --print-last-dir "$E2E_DIR/lastdir" "$work"
e2e_wait_for "$work>"
e2e_keys -l "cd 'next dir'"
e2e_keys Enter
e2e_wait_for "$work/next dir>"
e2e_exit_vormix F10
[ "$(cat "$E2E_DIR/lastdir")" = "$work/next dir" ] || e2e_fail "last directory '$(cat "$E2E_DIR/lastdir")'"
e2e_stop_server

# VORMIX layout: "x" runs an executable file on the normal screen and waits for a key
# there ("Press any key !"); the key brings the panels back and does nothing else.
mkdir -p "$work/run"
printf '#!/bin/sh\necho hello-from-script\n' > "$work/run/zz.sh"
chmod +x "$work/run/zz.sh"
e2e_start 100 30 "$BIN" /VX "$work/run"
e2e_wait_for "╔══ $work/run"
e2e_keys End x
e2e_wait_for "Press any key !"
screen=$(e2e_screen)
grep -qF "$work/run>./zz.sh" <<<"$screen" || e2e_fail "the command is not shown"
grep -qx "hello-from-script" <<<"$screen" || e2e_fail "no output before the wait"
grep -qE '[╔║╚═]' <<<"$screen" && e2e_fail "panel cells while the output is shown"
e2e_keys q
e2e_wait_for "╔══ $work/run"
e2e_screen | grep -q "Extension not defined\|Not available" && e2e_fail "the key that ended the wait ran a command"
e2e_exit_vormix Escape
echo "PASS"
