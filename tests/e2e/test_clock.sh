#!/usr/bin/env bash
# The clock at the right end of the first row: on a fresh setup the short 12-hour form
# ("07:46a"), the date ("12-14") or the Internet time ("@0362"), ending at the last
# column, and it keeps going while Vormix waits for keys.
BIN=$1
source "$(dirname "$0")/lib.sh"

# first_row_matches REGEX [SECONDS]: waits until the first row matches REGEX.
first_row_matches() {
    local re=$1 limit=${2:-10} start=$SECONDS
    while ((SECONDS - start < limit)); do
        e2e_screen | head -1 | grep -qE -- "$re" && return 0
        tmux_wait_tick
    done
    e2e_fail "the first row never matched $re"
}

clock='([01][0-9]:[0-5][0-9][ap]|[01][0-9]-[0-3][0-9]|@[0-9]{4})$'
e2e_start 80 25 "$BIN" "$E2E_DIR"
e2e_wait_for "ESC=End"
first_row_matches " $clock"
row=$(e2e_screen | head -1)
[ "${#row}" -eq 80 ] || e2e_fail "the clock does not end at column 80: '$row'"
# Every tenth second the Internet time, between them the time or the date: the text
# changes while Vormix only waits.
first_row_matches ' @[0-9]{4}$' 15
first_row_matches ' ([01][0-9]:[0-5][0-9][ap]|[01][0-9]-[0-3][0-9])$' 15
e2e_exit_vormix Escape
