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

# The directories are stored at exit; a directory named at the next start wins over them
# (the first panel), and the stored pair fills only the panel that was not named.
mkdir -p "$E2E_DIR/other"
e2e_tmux kill-server
rm -f "$E2E_DIR/exit"
e2e_start 100 30 "$BIN" "$E2E_DIR/other"
e2e_wait_for "╔══ $E2E_DIR/other ═"
e2e_screen | grep -q "^╔══ $E2E_DIR/other ═" || e2e_fail "the stored directory replaced the one named"
e2e_keys Escape
e2e_wait_for "Exit Vormix ?"
e2e_keys y
e2e_wait_exit 10 >/dev/null
e2e_tmux kill-server
rm -f "$E2E_DIR/exit"
e2e_start 100 30 "$BIN" "/2$E2E_DIR/start here"
e2e_wait_for "╔══ $E2E_DIR/start here ═"
e2e_wait_for "╔══ $E2E_DIR/other ═"
line=$(e2e_screen | grep -F "╔══ $E2E_DIR/other ═")
case "$line" in *"╔══ $E2E_DIR/other ═"*"start here"*) ;; *) e2e_fail "the panels are not other | start here: $line" ;; esac
e2e_keys Escape
e2e_wait_for "Exit Vormix ?"
e2e_keys y
e2e_wait_exit 10 >/dev/null

# Relative directories are taken from where Vormix was started, for both panels.
e2e_tmux kill-server
rm -f "$E2E_DIR/exit"
e2e_start 100 30 "$BIN" "start here" other
e2e_wait_for "╔══ $E2E_DIR/other ═"
line=$(e2e_screen | grep -F "╔══ $E2E_DIR/other ═")
case "$line" in "╔══ $E2E_DIR/start here ═"*"╔══ $E2E_DIR/other ═"*) ;; *) e2e_fail "the panels are not start here | other: $line" ;; esac
e2e_keys Escape
e2e_wait_for "Exit Vormix ?"
e2e_keys y
e2e_wait_exit 10 >/dev/null
echo "PASS"
