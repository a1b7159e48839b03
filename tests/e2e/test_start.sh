#!/usr/bin/env bash
# A first start in a fresh home: Vormix comes up, writes its 6,170-byte setup file in
# the XDG configuration directory, and Esc leaves with exit code 0.
BIN=$1
source "$(dirname "$0")/lib.sh"

mkdir -p "$E2E_DIR/start here"
e2e_start 100 30 "$BIN" "$E2E_DIR/start here"
e2e_wait_for "Setup file:"
e2e_wait_for "Panel 1:     $E2E_DIR/start here"
setup="$HOME/.config/vormix/vormix.set"
[ -f "$setup" ] || e2e_fail "no setup file at $setup"
size=$(stat -c %s "$setup")
[ "$size" = 6170 ] || e2e_fail "setup file has $size bytes"
e2e_keys Escape
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code"
echo "PASS"
