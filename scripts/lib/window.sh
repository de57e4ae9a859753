# fogseek's window: starting the program (its clock faked when asked),
# finding its window, choosing from its menu and closing it the way a window
# manager does. Sourced by scripts/lib.sh.
# shellcheck shell=bash
# shellcheck disable=SC2034  # its settings are read by the scripts that source it

# fogseek's right-button menu, which freeglut draws as a window of its own,
# with a bevel around entries of equal height; the window itself and the
# menu's entries are the program's facts (load_facts).
FOGSEEK_MENU_PATTERN='^freeglut menu$'
FOGSEEK_MENU_BEVEL=2
# How long an unhurried click holds the button down.
FOGSEEK_SLOW_CLICK_S=0.3

# find_window PID PATTERN SECONDS: prints the first mapped window whose name
# matches; fails when none appears in time or the process PID has ended.
find_window() {
    local pid=$1 pattern=$2 deadline=$((SECONDS + $3)) found
    while [ "$SECONDS" -le "$deadline" ] && kill -0 "$pid" 2>/dev/null; do
        found=$(x_call xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1) || true
        [ -n "$found" ] && { echo "$found"; return 0; }
        sleep "$FOGSEEK_POLL_S"
    done
    return 1
}

# The faked clock's library, which a program loads before its C library.
faketime_library() {
    local lib
    for lib in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
        [ -e "$lib" ] && { echo "$lib"; return 0; }
    done
    fail "libfaketime is not installed (package faketime)"
}

# start_fogseek [--at SECOND [--rate RATE]] [--in DIR] [--stderr FILE]
#   LIMIT OUTPUT COMMAND...: starts fogseek (COMMAND: the program, or a
# wrapper such as valgrind around it) in DIR, by default assets/, where it
# reads its pictures, with what it prints in OUTPUT (its stderr in FILE when
# given), and stops it by its process id when the script ends. With --at its
# clock starts at SECOND ("YYYY-MM-DD HH:MM:SS", UTC), which chooses the
# world, and runs at RATE times the real clock's speed. Sets FOGSEEK_PID, and
# FOGSEEK_WINDOW to its window, which must show within LIMIT seconds. Windows
# are found by title, so another fogseek already on the display fails the
# script.
start_fogseek() {
    local dir="$FOGSEEK_ROOT/assets" clock=() second="" rate="" stderr=""
    while [ $# -gt 0 ]; do
        case "$1" in
            --at) second=$2 ;;
            --rate) rate=" x$2" ;;
            --in) dir=$2 ;;
            --stderr) stderr=$2 ;;
            *) break ;;
        esac
        shift 2
    done
    local limit=$1 output=$2
    shift 2
    [ -n "$stderr" ] || stderr=$output
    if [ -n "$second" ]; then
        local library
        library=$(faketime_library) || exit 1
        clock=(TZ=UTC "FAKETIME=@$second$rate" "LD_PRELOAD=$library")
    fi
    # The X server may still show the window of a fogseek that has just
    # ended, for a moment.
    local deadline=$((SECONDS + FOGSEEK_GONE_LIMIT_S))
    while x_call xdotool search --name "$FOGSEEK_TITLE_PATTERN" >/dev/null 2>&1; do
        [ "$SECONDS" -le "$deadline" ] || fail "another fogseek window is open on $DISPLAY"
        sleep "$FOGSEEK_POLL_S"
    done
    if [ "$stderr" = "$output" ]; then
        (cd "$dir" && exec env "${clock[@]}" "$@") >"$output" 2>&1 &
    else
        (cd "$dir" && exec env "${clock[@]}" "$@") >"$output" 2>"$stderr" &
    fi
    FOGSEEK_PID=$!
    at_exit "kill $FOGSEEK_PID"
    if ! FOGSEEK_WINDOW=$(find_window "$FOGSEEK_PID" "$FOGSEEK_TITLE_PATTERN" "$limit"); then
        cat "$output" >&2
        [ "$stderr" = "$output" ] || cat "$stderr" >&2
        fail "fogseek opened no window within $limit s"
    fi
}

# close_fogseek TOOLS WINDOW PID SECONDS: asks WINDOW to close the way a
# window manager does (with the close_window tool in TOOLS) and waits at most
# SECONDS for process PID to end; its status is then in FOGSEEK_EXIT_STATUS.
# Says on stderr what went wrong when it fails.
close_fogseek() {
    x_call "$1/close_window" "$2" || { echo "could not ask window $2 to close" >&2; return 1; }
    wait_exit "$3" "$4" || { echo "the program still ran $4 s after its window was asked to close" >&2; return 1; }
}

# close_and_expect_success TOOLS WINDOW PID SECONDS: asks WINDOW to close the
# way a window manager does (with the close_window tool in TOOLS) and fails
# the script unless process PID then ends, within SECONDS, with status 0.
close_and_expect_success() {
    close_fogseek "$@" || fail "closing fogseek's window failed"
    [ "$FOGSEEK_EXIT_STATUS" -eq 0 ] || fail "the program ended with status $FOGSEEK_EXIT_STATUS when its window was closed"
}

# wait_unmapped WINDOW SECONDS
wait_unmapped() {
    local deadline=$((SECONDS + $2))
    while [ "$SECONDS" -le "$deadline" ]; do
        x_call xwininfo -id "$1" 2>/dev/null | grep -q 'IsUnMapped' && return 0
        sleep "$FOGSEEK_POLL_S"
    done
    return 1
}

# open_menu WINDOW X Y SECONDS [ACTION]: right-clicks WINDOW at X,Y (or only
# presses, with ACTION "mousedown") and waits at most SECONDS for the menu,
# whose top-left corner lands at the pointer. Sets MENU_WIN, MENU_X, MENU_Y,
# MENU_WIDTH and MENU_HEIGHT; says on stderr when no menu came. freeglut opens
# none for a press on the window's top row or left column: it hands that
# press to the mouse callback instead.
open_menu() {
    local deadline=$((SECONDS + $4)) WINDOW X Y WIDTH HEIGHT SCREEN
    x_call xdotool mousemove --window "$1" "$2" "$3" "${5:-click}" 3 || return 1
    MENU_WIN=""
    while [ -z "$MENU_WIN" ]; do
        [ "$SECONDS" -le "$deadline" ] || { echo "no menu opened within $4 s" >&2; return 1; }
        sleep "$FOGSEEK_POLL_S"
        MENU_WIN=$(x_call xdotool search --onlyvisible --name "$FOGSEEK_MENU_PATTERN" 2>/dev/null | head -n 1) || true
    done
    eval "$(x_call xdotool getwindowgeometry --shell "$MENU_WIN")"
    MENU_X=$X MENU_Y=$Y MENU_WIDTH=$WIDTH MENU_HEIGHT=$HEIGHT
}

# menu_entry_y ENTRY: MENU_ENTRY_Y becomes the middle of entry ENTRY (0 on
# top) of the menu open_menu found, in the menu window's coordinates.
menu_entry_y() {
    local h=$(((MENU_HEIGHT - 2 * FOGSEEK_MENU_BEVEL) / FOGSEEK_MENU_ENTRIES))
    MENU_ENTRY_Y=$((FOGSEEK_MENU_BEVEL + h * $1 + h / 2))
}

# The ways a person chooses an entry: a right click opens the menu and a quick
# or an unhurried left click on the entry chooses it, or the right button is
# held from the window onto the entry and released there.
FOGSEEK_MENU_WAYS=(click slow drag)

# choose_menu_entry WINDOW ENTRY SECONDS [WAY [X Y]]: chooses entry ENTRY (0
# on top) the way WAY (click when not given) with the menu opened at X,Y of
# WINDOW, by default a random point of its upper left quarter, where the whole
# menu fits. Waiting for the menu to appear and to go again proves that
# fogseek handled both; says on stderr which did not come.
choose_menu_entry() {
    local window=$1 entry=$2 seconds=$3 way=${4:-click} open=click choose
    local x=${5:-$((1 + RANDOM % (FOGSEEK_WINDOW_WIDTH / 2)))} y=${6:-$((1 + RANDOM % (FOGSEEK_WINDOW_HEIGHT / 2)))}
    case "$way" in
        click) choose=(click 1) ;;
        slow) choose=(mousedown 1 sleep "$FOGSEEK_SLOW_CLICK_S" mouseup 1) ;;
        drag) choose=(mouseup 3) open=mousedown ;;
        *) echo "choose_menu_entry: no way to choose called $way" >&2; return 2 ;;
    esac
    open_menu "$window" "$x" "$y" "$seconds" "$open" || return 1
    menu_entry_y "$entry"
    x_call xdotool mousemove --window "$MENU_WIN" $((MENU_WIDTH / 2)) "$MENU_ENTRY_Y" "${choose[@]}" || return 1
    wait_unmapped "$MENU_WIN" "$seconds" || { echo "the menu did not close within $seconds s" >&2; return 1; }
}
