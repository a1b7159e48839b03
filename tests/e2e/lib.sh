# End-to-end harness: runs the real vormix binary in a private tmux server and drives it
# like a user (send-keys, capture-pane). Source it, then call e2e_start.
set -u

E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vormix-e2e-XXXXXX")
E2E_SERVERS=0
E2E_SOCK="$E2E_DIR/tmux-0.sock"
export HOME="$E2E_DIR/home"
mkdir -p "$HOME"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset VORMIX XDG_CONFIG_HOME XDG_STATE_HOME XDG_CACHE_HOME TMUX

e2e_tmux() { tmux -S "$E2E_SOCK" -f /dev/null "$@"; }

e2e_cleanup() {
    local sock
    for sock in "$E2E_DIR"/tmux-*.sock; do
        [ -S "$sock" ] && tmux -S "$sock" kill-server >/dev/null 2>&1
    done
    rm -rf "$E2E_DIR"
}

# e2e_stop_server: ends the tmux server and moves on to a fresh socket, so that the next
# e2e_start never reaches a server that is still shutting down.
e2e_stop_server() {
    e2e_tmux kill-server >/dev/null 2>&1
    E2E_SERVERS=$((E2E_SERVERS + 1))
    E2E_SOCK="$E2E_DIR/tmux-$E2E_SERVERS.sock"
}
trap e2e_cleanup EXIT

e2e_fail() {
    echo "FAIL: $*" >&2
    echo "--- screen:" >&2
    e2e_screen >&2
    exit 1
}

# e2e_start COLS ROWS COMMAND...: starts COMMAND in a new session; its exit code lands in
# $E2E_DIR/exit when it ends.
e2e_start() {
    local cols=$1 rows=$2
    shift 2
    local cmd
    printf -v cmd '%q ' "$@"
    local try
    # The exit code of an earlier start must not answer for this one.
    rm -f "$E2E_DIR/exit"
    for try in 1 2 3; do
        e2e_tmux new-session -d -s e2e -x "$cols" -y "$rows" \
            "cd '$E2E_DIR'; TERM=tmux-256color $cmd; echo \$? > '$E2E_DIR/exit'; sleep 30" && break
        ((try < 3)) || e2e_fail "tmux did not start"
        e2e_stop_server
    done
    e2e_tmux set-option -g escape-time 10 >/dev/null
    e2e_tmux set-option -g focus-events on >/dev/null
}

e2e_keys() { e2e_tmux send-keys -t e2e "$@"; }
e2e_screen() { e2e_tmux capture-pane -p -t e2e; }

# e2e_wait_for TEXT [SECONDS]: waits until TEXT is on the screen.
e2e_wait_for() {
    local text=$1 limit=${2:-10} start=$SECONDS
    while ((SECONDS - start < limit)); do
        e2e_screen | grep -qF -- "$text" && return 0
        tmux_wait_tick
    done
    e2e_fail "timed out waiting for '$text'"
}

# e2e_wait_gone TEXT [SECONDS]: waits until TEXT is no longer on the screen.
e2e_wait_gone() {
    local text=$1 limit=${2:-10} start=$SECONDS
    while ((SECONDS - start < limit)); do
        e2e_screen | grep -qF -- "$text" || return 0
        tmux_wait_tick
    done
    e2e_fail "timed out waiting for '$text' to go"
}

# e2e_wait_exit [SECONDS]: waits until the program ended; prints its exit code.
e2e_wait_exit() {
    local limit=${1:-10} start=$SECONDS
    while ((SECONDS - start < limit)); do
        [ -s "$E2E_DIR/exit" ] && { cat "$E2E_DIR/exit"; return 0; }
        tmux_wait_tick
    done
    e2e_fail "the program did not end"
}

# A short pause between polls of the screen (polling, not a fixed wait for a screen).
tmux_wait_tick() { sleep 0.05; }

# e2e_exit_vormix KEY: KEY (Escape or F10) asks "Exit Vormix ?", Yes ends the program,
# which must exit with 0.
e2e_exit_vormix() {
    e2e_keys "$1"
    e2e_wait_for "Exit Vormix ?"
    e2e_keys y
    local code
    code=$(e2e_wait_exit 10)
    [ "$code" = 0 ] || e2e_fail "exit code $code"
}
