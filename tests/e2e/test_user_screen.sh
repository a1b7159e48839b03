#!/usr/bin/env bash
# The user screen (COMMANDER, Ctrl-O) is the terminal's normal screen: showing it writes
# nothing of the panels there, only the command line in the last row, and going back (or
# leaving Vormix) gives the shell its screen and scroll-back exactly as they were.
BIN=$1
source "$(dirname "$0")/lib.sh"

mkdir -p "$E2E_DIR/work"
e2e_start 80 24 bash -c 'printf "shell-line-%s\n" 1 2 3; exec "$0" /NC "$1"' "$BIN" "$E2E_DIR/work"
e2e_wait_for "╔══ $E2E_DIR/work"
history_before=$(e2e_tmux display-message -p -t e2e '#{history_size}')

for round in 1 2; do
    # The second round after a resize: the shell's screen must not gain rows either.
    [ "$round" = 2 ] && e2e_tmux resize-window -t e2e -x 120 -y 36
    e2e_keys C-o
    e2e_wait_for "shell-line-3"
    e2e_wait_for "$E2E_DIR/work>"
    screen=$(e2e_screen)
    grep -qE '[╔║╚═]' <<<"$screen" && e2e_fail "round $round: panel cells on the user screen"
    [ "$(grep -c 'shell-line' <<<"$screen")" = 3 ] || e2e_fail "round $round: the shell's lines moved"
    [ "$(head -n 1 <<<"$screen")" = "shell-line-1" ] || e2e_fail "round $round: the shell's screen scrolled"
    e2e_keys C-o
    e2e_wait_for "╔══ $E2E_DIR/work"
done
history_after=$(e2e_tmux display-message -p -t e2e '#{history_size}')
[ "$history_before" = "$history_after" ] || e2e_fail "scroll-back grew from $history_before to $history_after lines"

e2e_keys F10
e2e_wait_for "Exit Vormix ?"
e2e_keys y
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
[ "$(e2e_screen | head -n 1)" = "shell-line-1" ] || e2e_fail "the shell's screen moved at exit"
all=$(e2e_tmux capture-pane -p -S - -t e2e)
grep -qE '[╔║╚]' <<<"$all" && e2e_fail "panel cells left on the normal screen after exit"
[ "$(grep -c 'shell-line' <<<"$all")" = 3 ] || e2e_fail "the shell's lines are not there once each"
echo "PASS"
