#!/usr/bin/env bash
# Printing from the panels in a real terminal (tmux), with the printer port pointed at a
# file, at a command and at a full device: "p" prints the file under the cursor after
# its question, ALT_P every selected file; the bytes arrive unchanged, each file followed
# by one form feed, and a sink that fails says so.
BIN=$1
source "$(dirname "$0")/lib.sh"

work="$E2E_DIR/work"
mkdir -p "$work/docs"
# Bytes a text conversion would change: CR LF, a lone LF, NUL, invalid UTF-8, a long line.
printf 'first\r\nsecond\n\0third\xff\xfe\n' > "$work/a.bin"
head -c 3000 /dev/urandom >> "$work/a.bin"
printf 'plain text\n' > "$work/b.txt"
sink="$E2E_DIR/printer.out"
printf '\f' > "$E2E_DIR/ff"

# wait_size PATH SIZE: waits until PATH holds SIZE bytes.
wait_size() {
    for _ in $(seq 200); do
        [ -f "$1" ] && [ "$(stat -c %s "$1")" = "$2" ] && return 0
        tmux_wait_tick
    done
    e2e_fail "timed out waiting for $1 to hold $2 bytes (has $(stat -c %s "$1" 2>/dev/null))"
}

cd "$work"
e2e_start 100 30 env "VORMIX_LPT1=$sink" "$BIN" "$work"
e2e_wait_for "b.txt"
e2e_wait_for "ESC=End"

# "p" on a directory does nothing; on a.bin it asks first, and N prints nothing.
e2e_keys Down
e2e_keys p
e2e_keys Down
e2e_keys p
e2e_wait_for "Print 'a.bin' ?"
e2e_keys n
e2e_keys p
e2e_wait_for "Print 'a.bin' ?"
e2e_keys y
size_a=$(stat -c %s "$work/a.bin")
wait_size "$sink" $((size_a + 1))
cmp -s "$sink" <(cat "$work/a.bin" "$E2E_DIR/ff") || e2e_fail "the port did not get a.bin's bytes"

# ALT_P: both files selected, printed in list order without further questions.
: > "$sink"
e2e_keys '!' '!'
e2e_keys M-p
e2e_wait_for "With confirmation ?"
e2e_keys n
size_b=$(stat -c %s "$work/b.txt")
wait_size "$sink" $((size_a + size_b + 2))
cmp -s "$sink" <(cat "$work/a.bin" "$E2E_DIR/ff" "$work/b.txt" "$E2E_DIR/ff") ||
    e2e_fail "the group print did not send both files unchanged"
e2e_exit_vormix Escape
e2e_stop_server

# A command as the port: the bytes arrive on its standard input.
rm -f "$E2E_DIR/exit"
e2e_start 100 30 env "VORMIX_LPT1=|cat > '$E2E_DIR/piped.out'" "$BIN" "$work"
e2e_wait_for "b.txt"
e2e_keys Down Down p
e2e_wait_for "Print 'a.bin' ?"
e2e_keys y
wait_size "$E2E_DIR/piped.out" $((size_a + 1))
cmp -s "$E2E_DIR/piped.out" <(cat "$work/a.bin" "$E2E_DIR/ff") || e2e_fail "the command did not get a.bin's bytes"
e2e_exit_vormix Escape
e2e_stop_server

# A full device: " Write error ! ", and Vormix goes on.
rm -f "$E2E_DIR/exit"
e2e_start 100 30 env "VORMIX_LPT1=/dev/full" "$BIN" "$work"
e2e_wait_for "b.txt"
e2e_keys Down Down p
e2e_wait_for "Print 'a.bin' ?"
e2e_keys y
e2e_wait_for "Write error !"
e2e_keys Enter
e2e_exit_vormix Escape
echo "PASS"
