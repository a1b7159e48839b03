#!/usr/bin/env bash
# The COMMANDER layout (/NC) in a real terminal (tmux, keypad in application mode): the
# keypad's +, - and * select, deselect and invert instead of going into the command line,
# while +, - and * typed on the main keyboard are command-line text.
BIN=$1
source "$(dirname "$0")/lib.sh"

work="$E2E_DIR/work"
mkdir -p "$work/alpha"
touch "$work/a.txt" "$work/b.txt" "$work/c.txt"
cd "$work"
e2e_start 100 30 "$BIN" /NC "$work"
e2e_wait_for "1Help   2Menue  3View"
e2e_wait_for "$work>"

# The command line must stay empty after each keypad key.
command_line_empty() {
    e2e_screen | grep -qF "$work>" || e2e_fail "no command line"
    e2e_screen | grep -F "$work>" | grep -qvE ">[[:space:]]*\$" && e2e_fail "keypad $1 went into the command line"
    return 0
}

# Keypad +: the "Select :" form; Enter takes every file.
e2e_keys KP+
e2e_wait_for "Select :"
command_line_empty +
e2e_keys Enter
e2e_wait_for "SELECT:          3"
# Keypad -: "Deselect :" with *.*; Enter takes every file off.
e2e_keys KP-
e2e_wait_for "Deselect :"
command_line_empty -
e2e_keys Enter
e2e_wait_for "SELECT:          0"
# Keypad *: the selection inverted.
e2e_keys 'KP*'
e2e_wait_for "SELECT:          3"
command_line_empty '*'

# The main keyboard's characters are text.
e2e_keys -l '+-*'
e2e_wait_for "$work>+-*"
e2e_screen | grep -qF "SELECT:          3" || e2e_fail "typed characters changed the selection"

e2e_exit_vormix F10
echo "PASS"
