#!/usr/bin/env bash
# SIGHUP and SIGTERM while a copy asks or runs: Vormix answers the open question with
# "no", removes the hidden temporary file, leaves source and old target as they were,
# puts the terminal back and exits with 1 (HUP) or 0 (TERM).
BIN=$1
source "$(dirname "$0")/lib.sh"

work="$E2E_DIR/work"
mkdir -p "$work/src" "$work/dst"
printf 'new\n' > "$work/src/a.txt"
printf 'old\n' > "$work/dst/a.txt"
head -c 1200M /dev/zero > "$work/src/big.bin"

vormix_pid() { pgrep -f -n -- "$BIN /NC $work/src" || e2e_fail "no vormix process"; }
start() {
    rm -f "$E2E_DIR/exit"
    e2e_stop_server
    e2e_start 100 30 "$BIN" /NC "$work/src" "$work/dst"
    e2e_wait_for "big.bin"
    e2e_wait_for "1Help"
}
leftovers() { find "$work" -name '.*.vx-*' | head -n 3; }

# 1. A hang-up while the overwrite question waits.
start
e2e_keys Down F5
e2e_wait_for "Destination :"
e2e_keys Enter
e2e_wait_for "New name :"
e2e_keys Enter
e2e_wait_for "a.txt"
e2e_wait_for "FILE EXISTS !" 10
kill -HUP "$(vormix_pid)"
code=$(e2e_wait_exit 10)
[ "$code" = 1 ] || e2e_fail "exit code $code after SIGHUP"
[ "$(cat "$work/dst/a.txt")" = old ] || e2e_fail "the old target changed"
[ -z "$(leftovers)" ] || e2e_fail "temporary files left: $(leftovers)"

# 2. A termination while a large file is being copied.
start
e2e_keys Down Down F5
e2e_wait_for "Destination :"
e2e_keys Enter
e2e_wait_for "New name :"
e2e_keys Enter
for _ in $(seq 400); do
    [ -n "$(leftovers)" ] && break
    sleep 0.01
done
[ -n "$(leftovers)" ] || e2e_fail "the copy was never seen running"
kill -TERM "$(vormix_pid)"
code=$(e2e_wait_exit 10)
[ "$code" = 0 ] || e2e_fail "exit code $code after SIGTERM"
[ -z "$(leftovers)" ] || e2e_fail "temporary files left: $(leftovers)"
[ ! -e "$work/dst/big.bin" ] || e2e_fail "a half copy stands under the target name"
[ "$(stat -c %s "$work/src/big.bin")" = $((1200 * 1024 * 1024)) ] || e2e_fail "the source changed"
echo "PASS"
