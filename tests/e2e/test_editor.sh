#!/usr/bin/env bash
# The editor in a real terminal: a file named on the command line opens in the editor at
# the /EL /ER position; typed text saved with F2 lands on disk with the file's own line
# ends and every untouched byte as it was; two files open, a block marked in one is
# copied into the other; the COMMANDER layout's keys; leaving the editor ends Vormix.
BIN=$1
source "$(dirname "$0")/lib.sh"

work="$E2E_DIR/work"
mkdir -p "$work"

# save_and_expect FILE BYTES WHAT: F2 and Enter at " Filename : ", then FILE holds BYTES
# (printf text); F3 leaves the editor, which ends Vormix with 0.
save_and_expect() {
    local file=$1 expected start
    expected=$(printf "$2" | od -An -tx1)
    e2e_keys F2
    e2e_wait_for "Filename :"
    e2e_keys Enter
    start=$SECONDS
    until [ "$(od -An -tx1 < "$file")" = "$expected" ]; do
        ((SECONDS - start < 10)) || e2e_fail "$3: $(od -c "$file")"
        tmux_wait_tick
    done
    e2e_keys F3
    local code
    code=$(e2e_wait_exit 10)
    [ "$code" = 0 ] || e2e_fail "exit code $code"
    e2e_stop_server
}

# --- an LF file with a tab and trailing blanks in lines the user does not touch
printf 'first line\n\tindented  \nthird\n' > "$work/lf.txt"
e2e_start 80 25 "$BIN" /VX /EL3 /ER2 "$work/lf.txt"
e2e_wait_for "Line 3     Row 2    INSERT"
e2e_wait_for "lf.txt"
e2e_keys "XY"
e2e_wait_for "tXYhird"
e2e_keys F2
e2e_wait_for "Filename :"
e2e_keys Enter
start=$SECONDS
until [ "$(cat "$work/lf.txt")" = "$(printf 'first line\n\tindented  \ntXYhird')" ]; do
    ((SECONDS - start < 10)) || e2e_fail "the save did not write the file: $(od -c "$work/lf.txt")"
    tmux_wait_tick
done
expected=$(printf 'first line\n\tindented  \ntXYhird\n' | od -An -tx1)
[ "$(od -An -tx1 < "$work/lf.txt")" = "$expected" ] || e2e_fail "bytes on disk: $(od -c "$work/lf.txt")"
e2e_keys F3
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
e2e_stop_server

# --- a CRLF file stays CRLF; Enter splits a line
printf 'alpha beta\r\ngamma\r\n' > "$work/crlf.txt"
e2e_start 80 25 "$BIN" /VX "$work/crlf.txt"
e2e_wait_for "Line 1     Row 1"
e2e_keys Right Right Right Right Right Right Enter
e2e_wait_for "Line 2     Row 1"
save_and_expect "$work/crlf.txt" 'alpha\r\nbeta\r\ngamma\r\n' "CRLF save"

# --- two files: lines 2-3 of the source marked, copied after line 1 of the target
printf 'src one\nsrc two\nsrc three\n' > "$work/source.txt"
printf 'dst one\ndst two\n' > "$work/target.txt"
e2e_start 80 25 "$BIN" /VX "$work/source.txt"
e2e_wait_for "src three"
e2e_keys Down M-l Down M-l
e2e_wait_for "Line 3 "
e2e_keys F6
e2e_wait_for "Filename :"
e2e_keys "$work/target.txt" Enter
e2e_wait_for "dst two"
e2e_keys M-c
e2e_wait_for "src three"
e2e_keys F2
e2e_wait_for "Filename :"
e2e_keys Enter
expected=$(printf 'dst one\nsrc two\nsrc three\ndst two\n')
start=$SECONDS
until [ "$(cat "$work/target.txt")" = "$expected" ]; do
    ((SECONDS - start < 10)) || e2e_fail "block copy: $(od -c "$work/target.txt")"
    tmux_wait_tick
done
[ "$(cat "$work/source.txt")" = "$(printf 'src one\nsrc two\nsrc three')" ] || e2e_fail "the source changed"
e2e_keys F3
e2e_wait_for "src one"
e2e_keys F3
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
e2e_stop_server

# --- the COMMANDER layout from the panels: F4 edits the file under the cursor, F3 marks
# a line there, F10 leaves the file and the panels come back
mkdir -p "$work/cm"
printf 'one\ntwo\n' > "$work/cm/cmdr.txt"
e2e_start 100 30 "$BIN" /NC "$work/cm"
e2e_wait_for "1Help   2Menue  3View"
e2e_wait_for "cmdr.txt"
e2e_keys End
e2e_keys F4
e2e_wait_for "Line 1     Row 1"
e2e_wait_for "10Quit"
e2e_screen | grep -qF "cmdr.txt" || e2e_fail "the editor shows another file"
e2e_keys F3 F10
e2e_wait_for "1Help   2Menue  3View"
[ "$(cat "$work/cm/cmdr.txt")" = "$(printf 'one\ntwo')" ] || e2e_fail "cmdr.txt changed"
e2e_exit_vormix F10
e2e_stop_server

# --- kept tabs are one character: Right steps over the tab, Backspace takes it whole,
# typing before a tab leaves the tab after it on its stop; the bytes on disk show it
printf 'all:\n\tcc -o prog\tprog.c\n' > "$work/Makefile"
e2e_start 80 25 "$BIN" /VX /EL2 "$work/Makefile"
e2e_wait_for "Line 2     Row 1"
e2e_keys Right
e2e_wait_for "Line 2     Row 5"
e2e_keys Left Z
e2e_wait_for "Z   cc -o prog  prog.c"
e2e_keys End Left Left Left Left Left Left BSpace
e2e_wait_for "Z   cc -o progprog.c"
save_and_expect "$work/Makefile" 'all:\nZ\tcc -o progprog.c\n' "tab save"

# --- a long file shows its first screen while it is read; the editor then takes keys
awk 'BEGIN { for (i = 1; i <= 700000; i++) printf "row %07d of a long file for the editor\n", i }' \
    > "$work/long.txt"
e2e_start 80 25 "$BIN" /VX "$work/long.txt"
e2e_wait_for "row 0000001 of a long file"
e2e_wait_gone "Reading File"
e2e_keys C-End
e2e_wait_for "row 0700000 of a long file"
e2e_wait_for "Line 700000"
e2e_keys F3
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
e2e_stop_server
