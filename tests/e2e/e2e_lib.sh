# Shared by the end-to-end scripts: what a test adds to scripts/lib.sh's
# window helpers. One fogseek at a time is the program under test
# (start_under_test), its output and numbered screenshots kept in the
# test's work folder; the helpers act on it and fail the test with what
# they saw: expect_* check, shot_* take the picture a check reads. Names
# from lib.sh (start_fogseek, open_menu, choose_menu_entry, close_fogseek)
# are the plain actions these build on.
#
# A script sources this file and calls `e2e_init "$@"` with the arguments
# that CMake passes: FOGSEEK CLOSE_WINDOW ASSETS_DIR WORLD_PROBE PIXELS CAPTURE.
# Every wait polls with a limit in seconds instead of sleeping a fixed time:
# the machines these run on are small and shared. The limits are generous,
# yet together stay below CTest's timeout, so a stuck test says what it
# waited for. Functions hand results back in globals (FS_*, MENU_*, SHOT,
# PROBE), never through $(...), so that a failure inside them ends the
# script and not just a subshell.
# shellcheck shell=bash
# shellcheck disable=SC2034  # its settings and results are read by the scripts that source it

set -euo pipefail
# The X helpers; e2e_init reads the window's facts from fogseek's build.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"

# The clear colour 0.6 as the window shows it: the sky and every hidden cell.
# Kept here on purpose rather than read from the build's facts: it is part of
# what the picture must show, checked against the program's own value.
CLEAR_RGB=(153 153 153)
# The limits on every wait, kept with all the others in scripts/lib.sh.
WINDOW_LIMIT_S=$FOGSEEK_WINDOW_LIMIT_S
EXIT_LIMIT_S=$FOGSEEK_EXIT_LIMIT_S
MENU_LIMIT_S=$FOGSEEK_TEST_MENU_LIMIT_S
FRAME_LIMIT_S=$FOGSEEK_TEST_FRAME_LIMIT_S  # for the picture to change, or to show what a step asks

# The world is chosen by faking the clock: the program seeds its terrain with
# the second it starts in. The faked clock runs at a fiftieth of real speed,
# so a process stays in its first second for fifty real seconds and a slow
# start-up, or a terrain reset chosen from the menu later on, still sees that
# second. The spin timer slows with it, which nothing here depends on.
FAKE_CLOCK_RATE=0.02

e2e_fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# e2e_check DESCRIPTION COMMAND...: fails the script unless COMMAND succeeds.
e2e_check() {
    local what=$1
    shift
    "$@" || e2e_fail "$what"
    echo "ok: $what"
}

# xdo ARGS...: one xdotool command (chains included) that must succeed.
xdo() {
    x_call xdotool "$@" || e2e_fail "xdotool $* failed"
}

# Run by lib.sh's at_exit, which hands it the script's status.
e2e_cleanup() {
    local status=$FOGSEEK_SCRIPT_STATUS
    # A script that failed half-way through a click may leave a button down,
    # which would turn the next test's clicks into drags.
    [ "$status" -ne 0 ] && [ "$status" -ne 77 ] && x_call xdotool mouseup 1 mouseup 2 mouseup 3
    if [ "$status" -eq 0 ]; then
        rm -rf "$E2E_WORK"
    elif [ "$status" -ne 77 ]; then
        echo "screenshots and fogseek's output are kept in $E2E_WORK" >&2
    fi
}

e2e_init() {
    if [ $# -ne 6 ]; then
        echo "usage: $0 FOGSEEK CLOSE_WINDOW ASSETS_DIR WORLD_PROBE PIXELS CAPTURE" >&2
        exit 2
    fi
    FOGSEEK=$1
    CLOSE_WINDOW=$2
    ASSETS_DIR=$3
    WORLD_PROBE=$4
    PIXELS=$5
    CAPTURE=$6
    # The title to find the window by, its size, and the menu's entries.
    load_facts "$(dirname "$FOGSEEK")"
    command -v xdotool >/dev/null || e2e_fail "xdotool is not installed"
    FAKETIME_LIB=$(faketime_library) || exit 1
    E2E_WORK="$PWD/$(basename "$0" .sh).work"
    rm -rf "$E2E_WORK"
    mkdir -p "$E2E_WORK"
    at_exit --loud e2e_cleanup
}

# start_under_test NAME DIR SECOND [ARGS...]: start_fogseek, adding what a
# test needs: fogseek in DIR with ARGS becomes the program under test, its
# clock faked to start at SECOND ("YYYY-MM-DD HH:MM:SS" UTC, or "-" for the
# real clock) and slowed (FAKE_CLOCK_RATE), stdout and stderr kept in
# NAME.out and NAME.err, the pointer on its window. Waits for its window to
# show; sets FS_NAME, FS_PID, FS_WIN, FS_OUT and FS_ERR.
start_under_test() {
    local dir=$2 second=$3 clock=()
    FS_NAME=$1
    shift 3
    FS_OUT="$E2E_WORK/$FS_NAME.out"
    FS_ERR="$E2E_WORK/$FS_NAME.err"
    [ "$second" = "-" ] || clock=(--at "$second" --rate "$FAKE_CLOCK_RATE")
    start_fogseek "${clock[@]}" --in "$dir" --stderr "$FS_ERR" "$WINDOW_LIMIT_S" "$FS_OUT" "$FOGSEEK" "$@"
    FS_PID=$FOGSEEK_PID
    FS_WIN=$FOGSEEK_WINDOW
    # Clicks go to the window's centre; a pointer outside it would hand them
    # to the root window.
    xdo mousemove --window "$FS_WIN" $((FOGSEEK_WINDOW_WIDTH / 2)) $((FOGSEEK_WINDOW_HEIGHT / 2))
}

# next_shot: a screenshot of the window into a new numbered file, named in
# SHOT.
SHOT_SERIAL=0
next_shot() {
    SHOT_SERIAL=$((SHOT_SERIAL + 1))
    SHOT="$E2E_WORK/$FS_NAME-$SHOT_SERIAL.ppm"
    x_call "$CAPTURE" "$FS_WIN" "$SHOT" || e2e_fail "$FS_NAME: could not read window $FS_WIN"
}

# shot_after_input: returns once two frames have reached the window after the
# call began, the last one's picture in SHOT. The second was drawn in a turn of the main loop that started
# after the call, and each turn first handles the waiting X events, so every
# event sent before the call is in the picture named in SHOT. The pawns spin,
# so every frame differs from the one before it.
shot_after_input() {
    local previous changes=0 deadline=$((SECONDS + FRAME_LIMIT_S))
    next_shot
    previous=$SHOT
    while [ "$changes" -lt 2 ] && [ "$SECONDS" -le "$deadline" ]; do
        next_shot
        if [ "$("$PIXELS" diff "$previous" "$SHOT")" -gt 0 ]; then
            changes=$((changes + 1))
        fi
        rm -f "$previous"
        previous=$SHOT
    done
    [ "$changes" -ge 2 ] ||
        e2e_fail "$FS_NAME: the picture changed $changes times in $FRAME_LIMIT_S s, not twice; is the spin timer running?"
}

# shot_showing DESCRIPTION PREDICATE: screenshots until `PREDICATE FILE`
# succeeds, leaving that file in SHOT. For changes that show on a later
# frame, such as the menu's, which asks for no redraw of its own.
shot_showing() {
    local what=$1 predicate=$2 deadline=$((SECONDS + FRAME_LIMIT_S))
    while :; do
        next_shot
        "$predicate" "$SHOT" && return 0
        [ "$SECONDS" -le "$deadline" ] || break
        rm -f "$SHOT"
    done
    e2e_fail "$FS_NAME: no picture showed $what within $FRAME_LIMIT_S s; the last one is $SHOT"
}

# click_centre BUTTON...: clicks each button in turn at the window's centre.
click_centre() {
    local b
    for b in "$@"; do
        xdo mousemove --window "$FS_WIN" $((FOGSEEK_WINDOW_WIDTH / 2)) $((FOGSEEK_WINDOW_HEIGHT / 2)) click "$b"
    done
}

e2e_visible_menus() {
    x_call xdotool search --onlyvisible --name "$FOGSEEK_MENU_PATTERN" 2>/dev/null || true
}

# expect_menu_at X Y [ACTION]: open_menu on the program under test, failing
# the test unless the pop-up menu opens: right-clicks its window at X,Y (or
# only presses, with "mousedown").
expect_menu_at() {
    open_menu "$FS_WIN" "$1" "$2" "$MENU_LIMIT_S" "${3:-click}" ||
        e2e_fail "$FS_NAME: a right click at ($1, $2) showed no freeglut menu"
}

# expect_menu_closed: fails the test unless the open menu closes in time.
expect_menu_closed() {
    wait_unmapped "$MENU_WIN" "$MENU_LIMIT_S" || e2e_fail "$FS_NAME: the menu stayed open for $MENU_LIMIT_S s"
}

# choose_from_centre ENTRY [WAY]: choose_menu_entry on the program under
# test, failing the test when it fails: entry ENTRY (0 at the top) with the
# menu opened at the window's centre, by default the way GLUT menus are
# meant to be used: press the right button, drag onto the entry, release it
# there.
choose_from_centre() {
    choose_menu_entry "$FS_WIN" "$1" "$MENU_LIMIT_S" "${2:-drag}" \
        $((FOGSEEK_WINDOW_WIDTH / 2)) $((FOGSEEK_WINDOW_HEIGHT / 2)) ||
        e2e_fail "$FS_NAME: choosing entry $1 of the menu (${2:-drag}) failed"
}

# expect_clean_close: close_fogseek on the program under test, failing the
# test unless it ends with status 0 having printed nothing.
expect_clean_close() {
    close_fogseek "$(dirname "$CLOSE_WINDOW")" "$FS_WIN" "$FS_PID" "$EXIT_LIMIT_S" ||
        e2e_fail "$FS_NAME: WM_DELETE_WINDOW did not end fogseek"
    [ "$FOGSEEK_EXIT_STATUS" -eq 0 ] ||
        e2e_fail "$FS_NAME: fogseek exited with status $FOGSEEK_EXIT_STATUS; stderr: $(cat "$FS_ERR")"
    [ -s "$FS_OUT" ] && e2e_fail "$FS_NAME: fogseek printed on stdout: $(cat "$FS_OUT")"
    [ -s "$FS_ERR" ] && e2e_fail "$FS_NAME: fogseek printed on stderr: $(cat "$FS_ERR")"
    echo "ok: $FS_NAME: WM_DELETE_WINDOW ended fogseek with status 0; nothing printed"
}

# probe_world SECOND EVENT...: the world fogseek builds at SECOND, played
# through the EVENTs (click, players, terrain, fog: see world_probe.cpp) by
# the program's own callbacks; PROBE[i] is world_probe's line after event i,
# PROBE[0] the start.
probe_world() {
    local second=$1 line
    shift
    PROBE=()
    while read -r line; do
        PROBE+=("$line")
    done < <(env TZ=UTC "FAKETIME=@$second" "LD_PRELOAD=$FAKETIME_LIB" "$WORLD_PROBE" \
        "$FOGSEEK_WINDOW_WIDTH" "$FOGSEEK_WINDOW_HEIGHT" "$@")
    [ "${#PROBE[@]}" -eq $(($# + 1)) ] || e2e_fail "world_probe gave ${#PROBE[@]} lines for $# events"
}

# probe_walk SECOND STEPS: probe_world with STEPS clicks.
probe_walk() {
    local clicks=() i
    for ((i = 0; i < $2; i++)); do
        clicks+=(click)
    done
    probe_world "$1" "${clicks[@]}"
}

# count_clear FILE X0 Y0 X1 Y1: the number of clear-colour pixels in the box.
count_clear() {
    "$PIXELS" count "$1" "${CLEAR_RGB[@]}" "$2" "$3" "$4" "$5"
}

# With the seeker away from the grid's edges the lower half of the window is
# ground, all drawn with fog of war off and mostly hidden with it on.
lower_half_clear() {
    count_clear "$1" 0 $((FOGSEEK_WINDOW_HEIGHT / 2)) "$FOGSEEK_WINDOW_WIDTH" "$FOGSEEK_WINDOW_HEIGHT"
}
lower_half_pixels() {
    echo $((FOGSEEK_WINDOW_WIDTH * FOGSEEK_WINDOW_HEIGHT / 2))
}
fogged_lower_half() {
    [ "$(lower_half_clear "$1")" -gt $(($(lower_half_pixels) * 4 / 5)) ]
}
clear_lower_half() {
    [ "$(lower_half_clear "$1")" -lt $(($(lower_half_pixels) / 20)) ]
}

# Fields of a PROBE line.
PROBE_TARGET_X=5
PROBE_TARGET_Y=6
PROBE_TARGET_PITCH=7
PROBE_SEEKER_X=8
PROBE_SEEKER_Y=9
PROBE_SEEKER_PITCH=10

# Boxes two cell widths across each pawn hold all of it at any spin.
PAWN_MASK_PITCHES=2

# pawn_masks STEP...: MASKS holds a box around each pawn as it stands after
# each given step, as `pixels diff` takes them.
pawn_masks() {
    local step f box
    MASKS=()
    for step; do
        read -r -a f <<<"${PROBE[$step]}"
        read -r -a box <<<"$(awk -v tx="${f[PROBE_TARGET_X]}" -v ty="${f[PROBE_TARGET_Y]}" -v tp="${f[PROBE_TARGET_PITCH]}" \
            -v sx="${f[PROBE_SEEKER_X]}" -v sy="${f[PROBE_SEEKER_Y]}" -v sp="${f[PROBE_SEEKER_PITCH]}" \
            -v k="$PAWN_MASK_PITCHES" 'BEGIN {
                printf "%d %d %d %d ", tx - k * tp, ty - k * tp, tx + k * tp + 1, ty + k * tp + 1
                printf "%d %d %d %d", sx - k * sp, sy - k * sp, sx + k * sp + 1, sy + k * sp + 1 }')"
        MASKS+=("${box[@]}")
    done
}

# Fewer red pixels than this and the target's pawn is taken as not in view.
MIN_PAWN_PIXELS=200

# shown_step FILE: SHOWN_STEP becomes the step of PROBE whose target pawn
# position the red pawn in FILE matches within half a cell, or -1. The
# camera follows the seeker, so where the target appears tells where the
# seeker stands. SHOWN_AT describes what was seen.
shown_step() {
    local n x y
    read -r n x y <<<"$("$PIXELS" pawn "$1" red)"
    SHOWN_AT="$n red pixels around ($x, $y)"
    SHOWN_STEP=$(printf '%s\n' "${PROBE[@]}" | awk -v n="$n" -v x="$x" -v y="$y" -v min="$MIN_PAWN_PIXELS" \
        -v fx=$((PROBE_TARGET_X + 1)) -v fy=$((PROBE_TARGET_Y + 1)) -v fp=$((PROBE_TARGET_PITCH + 1)) '
        BEGIN { shown = -1 }
        n >= min && shown < 0 && (x - $fx) ^ 2 + (y - $fy) ^ 2 < ($fp / 2) ^ 2 { shown = $1 }
        END { print shown }')
}

# expect_step DESCRIPTION STEP FILE: the picture in FILE shows the world as
# it stands after STEP steps.
expect_step() {
    local f shown
    shown_step "$3"
    read -r -a f <<<"${PROBE[$2]}"
    # Once the seeker stands on the target, later steps look like the first
    # that got there; compare cells, not step numbers.
    shown=(-1 -1 -1)
    [ "$SHOWN_STEP" -ge 0 ] && read -r -a shown <<<"${PROBE[$SHOWN_STEP]}"
    [ "${shown[1]},${shown[2]}" = "${f[1]},${f[2]}" ] ||
        e2e_fail "$1: the seeker should stand at (${f[1]}, ${f[2]}) as after step $2, with the" \
            "target's pawn near (${f[PROBE_TARGET_X]}, ${f[PROBE_TARGET_Y]}); the picture has $SHOWN_AT," \
            "which matches step $SHOWN_STEP (-1: none); see $3"
    echo "ok: $1: the seeker stands at (${f[1]}, ${f[2]}), as after step $2"
}

# masked_diff A B: MASKED_DIFF becomes the number of pixels that differ
# between A and B outside MASKS.
masked_diff() {
    MASKED_DIFF=$("$PIXELS" diff "$1" "$2" "${MASKS[@]}")
}
