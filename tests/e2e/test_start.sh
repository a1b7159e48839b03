#!/usr/bin/env bash
# A first start in a fresh home: Vormix comes up with the panels on the directory it was
# given, the OS text and the key bar, writes its 6,170-byte setup file in the XDG
# configuration directory, and Esc with Y leaves with exit code 0.
BIN=$1
source "$(dirname "$0")/lib.sh"

mkdir -p "$E2E_DIR/start here"
e2e_start 100 30 "$BIN" "$E2E_DIR/start here"
e2e_wait_for "╔══ $E2E_DIR/start here ═"
e2e_wait_for "LINUX"
e2e_wait_for "ESC=End"
setup="$HOME/.config/vormix/vormix.set"
[ -f "$setup" ] || e2e_fail "no setup file at $setup"
size=$(stat -c %s "$setup")
[ "$size" = 6170 ] || e2e_fail "setup file has $size bytes"
e2e_keys Escape
e2e_wait_for "Exit Vormix ?"
e2e_keys y
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"

# Starts Vormix again with ARGS (after the last run ended) and waits for TEXT.
restart() {
    local text=$1
    shift
    e2e_stop_server
    rm -f "$E2E_DIR/exit"
    e2e_start 100 30 "$BIN" "$@"
    e2e_wait_for "$text"
}
leave() {
    e2e_keys Escape
    e2e_wait_for "Exit Vormix ?"
    e2e_keys y
    e2e_wait_exit 10 >/dev/null
}
# panels LEFT RIGHT: the two top frame lines name these directories.
panels() {
    local line
    line=$(e2e_screen | grep -F "╔══ $E2E_DIR/$2 ═")
    case "$line" in "╔══ $E2E_DIR/$1 ═"*"╔══ $E2E_DIR/$2 ═"*) ;; *) e2e_fail "the panels are not $1 | $2: $line" ;; esac
}

# The directories are stored at exit; a directory named at the next start wins over them
# (the first panel), and the stored pair fills only the panel that was not named.
mkdir -p "$E2E_DIR/other"
restart "╔══ $E2E_DIR/other ═" "$E2E_DIR/other"
panels other "start here"
leave
restart "╔══ $E2E_DIR/start here ═" "/2$E2E_DIR/start here"
panels other "start here"
leave

# Relative directories are taken from where Vormix was started, for both panels.
restart "╔══ $E2E_DIR/other ═" "start here" other
panels "start here" other
leave
echo "PASS"
