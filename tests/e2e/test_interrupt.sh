#!/usr/bin/env bash
# An interrupt sent from outside (kill -INT) in a real terminal (tmux): Vormix asks
# "Abort program "; No goes on with the panels, Yes leaves at once with exit code 130
# and the terminal's normal screen back.
BIN=$1
source "$(dirname "$0")/lib.sh"

work="$E2E_DIR/work"
mkdir -p "$work"
touch "$work/one.txt"
cd "$work"
e2e_start 100 30 "$BIN" "$work"
e2e_wait_for "one.txt"

# The pane runs a shell that started Vormix: Vormix is that shell's child.
shell_pid=$(e2e_tmux display-message -p -t e2e '#{pane_pid}')
vx_pid=""
for _ in $(seq 100); do
    vx_pid=$(pgrep -P "$shell_pid" -x vormix | head -n 1)
    [ -n "$vx_pid" ] && break
    tmux_wait_tick
done
[ -n "$vx_pid" ] || e2e_fail "no vormix process below the pane's shell"

kill -INT "$vx_pid"
e2e_wait_for "Abort program"
e2e_keys n
for _ in $(seq 100); do
    e2e_screen | grep -qF "Abort program" || break
    tmux_wait_tick
done
e2e_screen | grep -qF "one.txt" || e2e_fail "the panels did not come back after No"

kill -INT "$vx_pid"
e2e_wait_for "Abort program"
e2e_keys y
code=$(e2e_wait_exit 10)
[ "$code" = 130 ] || e2e_fail "exit code $code after Yes"
e2e_screen | grep -qF "one.txt" && e2e_fail "the alternate screen was not left"
echo "PASS"
