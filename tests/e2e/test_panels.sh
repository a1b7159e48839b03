#!/usr/bin/env bash
# The panels in a real terminal (tmux): the first start shows both lists with the menu
# bar and the key bar; Enter goes into a directory and Backspace comes back onto it; Tab
# works in the other list; three selected files survive a resize to 132 x 50; Esc and Y
# leave with exit code 0 and the terminal's normal screen back. The menus open with the
# mouse and with Alt+letter; the COMMANDER layout shows its one-line key bar.
BIN=$1
source "$(dirname "$0")/lib.sh"

work="$E2E_DIR/work"
mkdir -p "$work/alpha/deep" "$work/beta"
touch "$work/alpha/inner.c" "$work/one.txt" "$work/two.txt" "$work/three.txt"
cd "$work"
e2e_start 100 30 "$BIN" "$work"
e2e_wait_for "╔══ $work ═"
e2e_wait_for "Window  File  Directory"
e2e_wait_for "ESC=End"
e2e_wait_for "three.txt"
[ -f "$HOME/.config/vormix/vormix.set" ] || e2e_fail "no setup file"

# Into alpha and back: the cursor stands on alpha again, so Enter goes in once more.
e2e_keys Down Enter
e2e_wait_for "inner.c"
e2e_keys BSpace
e2e_wait_for "three.txt"
e2e_keys Enter
e2e_wait_for "╔══ $work/alpha ═"
e2e_keys BSpace
e2e_wait_for "three.txt"

# Tab: the right list goes into beta, the left one stays.
e2e_keys Tab Down Down Enter
e2e_wait_for "╗╔══ $work/beta ═"
e2e_screen | grep -qF "╔══ $work ═" || e2e_fail "the left list moved too"
e2e_keys Tab

# The menus: a click on the title "Window", then on its entry "Full" (SGR mouse reports,
# 1-based column and row) shows the long form; Alt+F opens "File", Esc closes it.
e2e_keys -H 1b 5b 3c 30 3b 34 3b 31 4d
e2e_wait_for "Autoview"
e2e_keys -H 1b 5b 3c 30 3b 35 3b 34 4d
e2e_wait_for "<DIR>"
e2e_keys M-f
e2e_wait_for "Copy with subdir."
e2e_keys Escape
start=$SECONDS
while e2e_screen | grep -qF "Copy with subdir."; do
    ((SECONDS - start < 10)) || e2e_fail "the File menu did not close"
    tmux_wait_tick
done

# Three files selected, then a larger terminal: the same three are still selected.
e2e_keys Home Down Down Down '!' '!' '!'
e2e_wait_for "SELECT:          3"
e2e_tmux resize-window -t e2e -x 132 -y 50
start=$SECONDS
until e2e_screen | awk 'length($0) >= 132 { found = 1 } END { exit !found }'; do
    ((SECONDS - start < 10)) || e2e_fail "no redraw at 132 columns"
    tmux_wait_tick
done
e2e_wait_for "SELECT:          3"
e2e_wait_for "ESC=End"

e2e_keys Escape
e2e_wait_for "Exit Vormix ?"
e2e_keys y
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
e2e_screen | grep -qF "ESC=End" && e2e_fail "the alternate screen was not left"

# The COMMANDER layout: its key bar and the prompt line; F10 leaves as Esc does.
e2e_tmux kill-session -t e2e
rm -f "$E2E_DIR/exit"
e2e_start 100 30 "$BIN" /NC "$work"
e2e_wait_for "1Help   2Menue  3View"
e2e_wait_for "$work>"
# Typing goes into the command line; Ctrl-O shows the terminal's own screen with only
# that line, and Ctrl-O again brings the panels back.
e2e_keys e c h o
e2e_wait_for "$work>echo"
e2e_keys C-o
for _ in $(seq 50); do
    e2e_screen | grep -qF "1Help" || break
    tmux_wait_tick
done
e2e_screen | grep -qF "1Help" && e2e_fail "Ctrl-O left the panels on the screen"
e2e_screen | tail -n 3 | grep -qF "$work>echo" || e2e_fail "no command line over the user screen"
e2e_keys C-o
e2e_wait_for "1Help   2Menue  3View"
e2e_keys F10
e2e_wait_for "Exit Vormix ?"
e2e_keys y
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code after F10"
echo "PASS"
