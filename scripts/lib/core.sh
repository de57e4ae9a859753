# The ground every script stands on: the packages the builds need, failing
# and answering --help, installing from Debian's archive, cleanups that run
# however the script ends, and waiting for a process to end. Sourced by
# scripts/lib.sh.
# shellcheck shell=bash
# shellcheck disable=SC2034  # its settings are read by the scripts that source it

# The packages every build needs; scripts add their own on top.
FOGSEEK_BUILD_PACKAGES="cmake g++ make freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libx11-dev"
FOGSEEK_DISPLAY_PACKAGES="xvfb xauth xdotool x11-utils"
# The three browser engines the page is tested in, their drivers, and the
# WebSocket that Firefox's own driver protocol runs over.
FOGSEEK_BROWSER_PACKAGES="chromium chromium-driver webkit2gtk-driver firefox-esr node-ws"

# fail MESSAGE...: ends the script with MESSAGE on stderr, named after it.
fail() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}

# usage_error USAGE: ends the script with its usage on stderr and status 2,
# the status of every usage error.
usage_error() {
    echo "usage: $*" >&2
    exit 2
}

# answer_help "$@": when the first argument asks for help, prints the
# calling script's opening comment (its usage and what it installs) and
# exits, so that --help never builds or runs anything.
answer_help() {
    case "${1:-}" in
        -h|--help) ;;
        *) return 0 ;;
    esac
    sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"
    exit 0
}

# ensure_packages PACKAGES...: installs those not yet installed, asking apt
# for its lists only when something is missing. Each argument holds one
# name or several, separated by spaces, as the lists above do
# ("$FOGSEEK_BUILD_PACKAGES"). Without root and without sudo it ends with
# one line that names what to install.
ensure_packages() {
    local missing=() list names p
    for list in "$@"; do
        read -r -a names <<<"$list"
        for p in "${names[@]}"; do
            dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
        done
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "$(basename "$0"): missing packages; as root, run:" \
                "apt-get update && apt-get install ${missing[*]}" >&2
            exit 1
        fi
        as_root=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    apt_get_waiting "${as_root[@]}" update -qq
    apt_get_waiting "${as_root[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# apt_get_waiting [sudo] ARG...: apt-get ARGs, which wait while another apt
# or dpkg holds a lock they need, at most FOGSEEK_APT_LOCK_LIMIT_S in all.
# apt waits for dpkg's own lock when told to, but fails at once on the lock
# of its lists (apt-get update) and of its download cache, so those are
# tried again. Two scripts started together may both install.
FOGSEEK_APT_LOCKED_PATTERN='^E: (Could not get lock|Unable to lock|Unable to acquire)'
apt_get_waiting() {
    local as_root=() deadline=$((SECONDS + FOGSEEK_APT_LOCK_LIMIT_S)) said=0 status errors
    [ "$1" != sudo ] || { as_root=(sudo); shift; }
    errors=$(mktemp)
    while :; do
        status=0
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get \
            -o "DPkg::Lock::Timeout=$FOGSEEK_APT_LOCK_LIMIT_S" "$@" 2>"$errors" || status=$?
        if [ "$status" -eq 0 ] || ! grep -qE "$FOGSEEK_APT_LOCKED_PATTERN" "$errors" ||
            [ "$SECONDS" -ge "$deadline" ]; then
            break
        fi
        [ "$said" = 1 ] || echo "apt-get $1: another apt holds its lock; waiting (at most $FOGSEEK_APT_LOCK_LIMIT_S s)"
        said=1
        sleep "$FOGSEEK_APT_LOCK_POLL_S"
    done
    cat "$errors" >&2
    rm -f "$errors"
    return "$status"
}

# at_exit [--loud] COMMAND: runs COMMAND (a string for eval) when the script
# ends, after those added later. A failing command here neither stops the
# others nor changes the script's exit status, so a cleanup cannot fail a
# run. What COMMAND prints is dropped unless it is added with --loud; it
# finds the status the script ends with in FOGSEEK_SCRIPT_STATUS.
# Scripts add their cleanups here: a `trap ... EXIT` of their own would
# drop the private X server's. Sourced a second time (tests/web/run.sh
# sources the end-to-end helpers, which source this file), the cleanups
# added so far are kept.
[ -v FOGSEEK_EXIT_ACTIONS ] || FOGSEEK_EXIT_ACTIONS=()
at_exit() {
    local mode=quiet
    [ "$1" != --loud ] || { mode=loud; shift; }
    FOGSEEK_EXIT_ACTIONS+=("$mode:$1")
    trap fogseek_run_exit_actions EXIT
    # An interrupted script still cleans up: the signal becomes an exit.
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
}
fogseek_run_exit_actions() {
    local status=$? i action
    set +e
    FOGSEEK_SCRIPT_STATUS=$status
    for ((i = ${#FOGSEEK_EXIT_ACTIONS[@]} - 1; i >= 0; i--)); do
        action=${FOGSEEK_EXIT_ACTIONS[i]}
        if [ "${action%%:*}" = loud ]; then
            eval "${action#*:}"
        else
            eval "${action#*:}" >/dev/null 2>&1
        fi
    done
    exit "$status"
}

# wait_exit PID SECONDS: waits at most SECONDS for process PID to end; then
# sets FOGSEEK_EXIT_STATUS to its exit status. Fails when it still runs.
wait_exit() {
    local deadline=$((SECONDS + $2))
    while kill -0 "$1" 2>/dev/null; do
        [ "$SECONDS" -le "$deadline" ] || return 1
        sleep "$FOGSEEK_POLL_S"
    done
    FOGSEEK_EXIT_STATUS=0
    wait "$1" || FOGSEEK_EXIT_STATUS=$?
}
