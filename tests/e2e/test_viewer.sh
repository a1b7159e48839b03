#!/usr/bin/env bash
# The viewer in a real terminal: Ctrl-Q shows the cursor file over the other list, Tab
# scrolls it there, Ctrl-Q hides it again; F3 on a file in the COMMANDER layout shows it, F7 finds a
# text further down, F4 shows the hex dump, Esc gives the panels back; a resize while the
# viewer runs lays it out again, and the panels follow once it ends.
BIN=$1
source "$(dirname "$0")/lib.sh"

work="$E2E_DIR/work"
mkdir -p "$work"
for i in $(seq -w 1 300); do echo "row $i of the report"; done > "$work/report.txt"
e2e_start 100 30 "$BIN" /NC "$work"
e2e_wait_for "1Help   2Menue  3View"
e2e_keys Down
e2e_wait_for "report.txt"

# Ctrl-Q: the autoview window shows the file over the other list; Tab gives it the keys
# (PgDn scrolls it), Tab gives them back; Ctrl-Q hides it again.
e2e_keys C-q
e2e_wait_for "row 001 of the report"
e2e_keys Tab
e2e_keys NPage
e2e_wait_for "row 030 of the report"
e2e_screen | grep -qF "row 001 of the report" && e2e_fail "the autoview window did not scroll"
e2e_keys Tab
e2e_keys Down
e2e_wait_for "row 001 of the report"
# A resize while the window has the keys gives them back and the panels take the new size.
e2e_keys Tab
e2e_wait_for "row 001 of the report"
e2e_tmux resize-window -t e2e -x 120 -y 30
start=$SECONDS
until e2e_screen | head -2 | tail -1 | grep -qE '^.{119}[^ ]'; do
    ((SECONDS - start < 10)) || e2e_fail "the panels did not take the new width after the view"
    tmux_wait_tick
done
e2e_tmux resize-window -t e2e -x 100 -y 30
start=$SECONDS
until [ "$(e2e_screen | head -2 | tail -1 | wc -m)" -le 102 ]; do
    ((SECONDS - start < 10)) || e2e_fail "the panels did not take the first width again"
    tmux_wait_tick
done
e2e_keys C-q
start=$SECONDS
while e2e_screen | grep -qF "row 001 of the report"; do
    ((SECONDS - start < 10)) || e2e_fail "the autoview window stayed"
    tmux_wait_tick
done

e2e_keys F3
e2e_wait_for "Delta      0 Size   6600"
e2e_wait_for "row 001 of the report"
e2e_wait_for "7Search"

e2e_keys F7
e2e_wait_for "Define Textsearch"
e2e_keys "row 250" Enter
e2e_wait_for "row 250 of the report"
e2e_screen | grep -qF "row 001 of the report" && e2e_fail "the view did not move to the match"

e2e_keys F4
e2e_wait_for "72 6f 77 20 32"

e2e_tmux resize-window -t e2e -x 120 -y 40
e2e_wait_for "10Quit"
start=$SECONDS
# 40 rows: the top row, 38 hex rows, the key bar.
until [ "$(e2e_screen | grep -cE '^[0-9a-f]{8} ')" -ge 38 ]; do
    ((SECONDS - start < 10)) || e2e_fail "the viewer was not laid out again"
    tmux_wait_tick
done

# Back to the first size before leaving: the panels must still be drawn again.
e2e_tmux resize-window -t e2e -x 100 -y 30
start=$SECONDS
until [ "$(e2e_screen | grep -cE '^[0-9a-f]{8} ')" -le 28 ]; do
    ((SECONDS - start < 10)) || e2e_fail "the viewer was not laid out at the first size again"
    tmux_wait_tick
done
e2e_keys Escape
e2e_wait_for "1Help   2Menue  3View"
e2e_wait_for "report.txt"
e2e_screen | grep -qF "72 6f 77" && e2e_fail "hex rows left on the panels"
e2e_exit_vormix F10
echo "PASS"
