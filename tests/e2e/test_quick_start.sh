#!/usr/bin/env bash
# Quick start in the real program: "q" on files with hostile names runs the associated
# program, which receives each name's exact bytes (it writes its arguments in hex), and
# no name runs anything of its own; "o" offers the command in the "Command :" prompt and
# Enter runs it; a file with no association says "Extension not defined".
BIN=$1
source "$(dirname "$0")/lib.sh"

mkdir -p "$E2E_DIR/bin" "$HOME/.config/vormix"
OUT="$E2E_DIR/argv.out"
cat > "$E2E_DIR/bin/argvhex" <<SCRIPT
#!/bin/sh
for a in "\$@"; do printf '%s' "\$a" | od -An -tx1 | tr -d ' \n' >> '$OUT'; echo >> '$OUT'; done
SCRIPT
chmod +x "$E2E_DIR/bin/argvhex"
printf '# test associations\ntxt  %s\nlog  [VXVIEW]\n' "$E2E_DIR/bin/argvhex" > "$HOME/.config/vormix/vormix.pre"

hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }

# start_on DIR: Vormix on DIR, the cursor on its one file.
start_on() {
    local dir=$1
    e2e_stop_server
    rm -f "$E2E_DIR/exit"
    e2e_start 80 25 "$BIN" "$dir"
    e2e_wait_for "ESC=End"
    e2e_keys Down
}

# back_to_panels: answers the wait after a command, if there is one, and waits for the
# panels.
back_to_panels() {
    local start=$SECONDS
    while ((SECONDS - start < 10)); do
        if e2e_screen | grep -qF "Press any key"; then
            e2e_keys Space
        elif e2e_screen | grep -qF "ESC=End"; then
            return 0
        fi
        tmux_wait_tick
    done
    e2e_fail "the panels did not come back"
}

i=0
while IFS= read -r -d '' name; do
    i=$((i + 1))
    dir="$E2E_DIR/case$i"
    mkdir -p "$dir"
    : > "$dir/$name"
    rm -f "$OUT"
    start_on "$dir"
    e2e_keys q
    start=$SECONDS
    until [ -s "$OUT" ]; do
        ((SECONDS - start < 10)) || e2e_fail "q on '$name' ran nothing"
        tmux_wait_tick
    done
    got=$(cat "$OUT")
    # Names that start with "-" are given as ./name.
    want=$(hex "$name")
    case "$name" in -*) want=$(hex "./$name") ;; esac
    [ "$got" = "$want" ] || e2e_fail "q on '$name' gave $got, not $want"
    [ "$(wc -l < "$OUT")" = 1 ] || e2e_fail "q on '$name' gave more than one argument"
    [ ! -e "$dir/PWNED" ] && [ ! -e "$E2E_DIR/PWNED" ] || e2e_fail "the name '$name' ran a command"
    back_to_panels
done < <(printf '%s\0' '$(touch PWNED).txt' '`touch PWNED`.txt' 'a;b.txt' "it's.txt" 'x"y.txt' '-rf.txt' 'a b.txt' \
    "$(printf 'new\nline.txt')" "$(printf 'bad\377.txt')")
e2e_keys Escape
e2e_wait_for "Exit Vormix ?"
e2e_keys y
e2e_wait_exit 10 >/dev/null

# "o": the command with the quoted name in the prompt; Enter runs it.
dir="$E2E_DIR/offer"
mkdir -p "$dir"
: > "$dir/my file.txt"
rm -f "$OUT"
start_on "$dir"
e2e_keys o
e2e_wait_for "Command :"
e2e_wait_for "argvhex 'my file.txt'"
e2e_keys Enter
start=$SECONDS
until [ -s "$OUT" ]; do
    ((SECONDS - start < 10)) || e2e_fail "o ran nothing"
    tmux_wait_tick
done
[ "$(cat "$OUT")" = "$(hex 'my file.txt')" ] || e2e_fail "o gave $(cat "$OUT")"
back_to_panels

# Esc in the prompt runs nothing.
rm -f "$OUT"
e2e_keys o
e2e_wait_for "Command :"
e2e_keys Escape
e2e_wait_for "ESC=End"
e2e_keys Escape
e2e_wait_for "Exit Vormix ?"
e2e_keys y
e2e_wait_exit 10 >/dev/null
[ ! -e "$OUT" ] || e2e_fail "Esc in the prompt ran the command"

# No association and no desktop program (no xdg-mime on PATH).
dir="$E2E_DIR/none"
mkdir -p "$dir"
: > "$dir/picture.xyz"
printf 'txt  %s\n' "$E2E_DIR/bin/argvhex" > "$HOME/.config/vormix/vormix.pre"
mkdir -p "$E2E_DIR/nomime"
ln -sf "$(command -v sh)" "$E2E_DIR/nomime/sh"
e2e_stop_server
rm -f "$E2E_DIR/exit"
e2e_start 80 25 env PATH="$E2E_DIR/nomime" "$BIN" "$dir"
e2e_wait_for "ESC=End"
e2e_keys Down
e2e_keys q
e2e_wait_for "Extension not defined"
e2e_keys Enter
e2e_wait_for "ESC=End"
e2e_exit_vormix Escape
