#!/usr/bin/env bash
# `vormix --keys` in a real terminal (tmux): keys, a click and a paste are named, and
# Esc twice ends it with exit code 0, leaving the terminal's normal screen.
BIN=$1
source "$(dirname "$0")/lib.sh"

e2e_start 100 30 "$BIN" --keys
e2e_wait_for "Esc twice ends"

e2e_keys F5
e2e_wait_for "F5            0x013F      \\e[15~"
e2e_keys C-Left
e2e_wait_for "CTRL_Left"
e2e_keys S-F3
e2e_wait_for "SHIFT_F3"
e2e_keys M-y
e2e_wait_for "ALT_Y"
e2e_keys -l "ü"
e2e_wait_for "0x010000FC"
e2e_keys C-a
e2e_wait_for "CTRL_A"
# A click, as the terminal reports it (SGR mouse, column 10, row 5).
e2e_keys -H 1b 5b 3c 30 3b 31 30 3b 35 4d
e2e_wait_for "mouse left press at column 10, row 5"
e2e_tmux set-buffer -b p "pasted words"
e2e_tmux paste-buffer -p -b p -t e2e
e2e_wait_for 'paste "pasted words"'

# A single Esc does not end it; the second in a row does.
e2e_keys Escape
e2e_wait_for "ESC"
e2e_keys Escape
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
# Back on the normal screen: the key list is gone.
e2e_screen | grep -qF "CTRL_Left" && e2e_fail "the alternate screen was not left"
echo "PASS"
