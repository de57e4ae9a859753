#!/usr/bin/env bash
# The arm64 program in its real window, held to the amd64 program: at the
# same faked second it draws the same picture, its clicks walk the cells the
# amd64 program's turn step walks, each menu entry leaves the same picture as
# on amd64, the window's class is fogseek, and closing the window ends it
# with status 0. Run by scripts/arm64-window, which makes the amd64 picture
# (desktop.ppm) and walk (walk.txt) in REFERENCE with
# tests/web/desktop_reference.sh.
# Usage: window.sh FOGSEEK_ARM64 CLOSE_WINDOW ASSETS_DIR WORLD_PROBE PIXELS CAPTURE
#        FOGSEEK_AMD64 REFERENCE SECOND STEPS
source "$(dirname "$0")/../e2e/e2e_lib.sh"
[ $# -eq 10 ] || { echo "usage: $0 FOGSEEK_ARM64 CLOSE_WINDOW ASSETS_DIR WORLD_PROBE PIXELS CAPTURE FOGSEEK_AMD64 REFERENCE SECOND STEPS" >&2; exit 2; }
declare -A program=([arm64]=$1 [amd64]=$7)
reference=$8
second=$9
steps=${10}
e2e_init "${@:1:6}"

# Two renderers on two processors may round a colour or an edge apart; a pixel
# agrees when its colour lies within this distance of the other's (as a
# share of the largest RGB distance), and the pictures agree when this many
# of the pixels outside the pawns do.
COLOUR_TOLERANCE_PERCENT=3
MIN_AGREEMENT_PERMILLE=990
MENU_EVENTS=(fog players terrain fog)
# Under qemu, Mesa's software driver first compiles its drawing code for an
# emulated processor: the first frame comes seconds after the window, and
# every frame is slower than on amd64.
FRAME_LIMIT_S=$FOGSEEK_QEMU_FRAME_LIMIT_S
MENU_LIMIT_S=$FOGSEEK_QEMU_MENU_LIMIT_S
# The walk and the menu share one start, the slow part under qemu; a terrain
# reset chosen after the walk must still fall in the start second, which the
# faked clock then stretches to 500 real seconds, more than twice what the
# arm64 run took on a 2-core machine shared with five other builds.
FAKE_CLOCK_RATE=0.002

# drawn FILE: the window shows a frame, not the black of a window not yet
# drawn: the sky's clear colour is there.
drawn() {
    [ "$(count_clear "$1" 0 0 "$FOGSEEK_WINDOW_WIDTH" "$FOGSEEK_WINDOW_HEIGHT")" -gt 0 ]
}
MENU_ENTRY_OF=([0]="$FOGSEEK_MENU_FOG_OF_WAR" [1]="$FOGSEEK_MENU_RESET_PLAYERS"
    [2]="$FOGSEEK_MENU_RESET_TERRAIN" [3]="$FOGSEEK_MENU_FOG_OF_WAR")

# agreement A B: AGREEMENT becomes how many pixels per thousand outside MASKS
# agree between A and B, within the tolerance; AGREEMENT_TEXT says it in
# numbers. The boxes are painted black in both, so they always agree and are
# taken off both counts.
agreement() {
    local boxes=() i size masked differ
    for ((i = 0; i < ${#MASKS[@]}; i += 4)); do
        boxes+=(-draw "rectangle ${MASKS[i]},${MASKS[i + 1]} $((MASKS[i + 2] - 1)),$((MASKS[i + 3] - 1))")
    done
    size="${FOGSEEK_WINDOW_WIDTH}x$FOGSEEK_WINDOW_HEIGHT"
    imagemagick_convert "$1" -fill black "${boxes[@]}" "$E2E_WORK/a.png"
    imagemagick_convert "$2" -fill black "${boxes[@]}" "$E2E_WORK/b.png"
    masked=$(imagemagick_convert -size "$size" xc:white -fill black "${boxes[@]}" -format '%[fx:round((1 - mean) * w * h)]' info:)
    # compare prints the count on stderr and exits 1 when any pixel differs.
    differ=$(compare -metric AE -fuzz "$COLOUR_TOLERANCE_PERCENT%" "$E2E_WORK/a.png" "$E2E_WORK/b.png" null: 2>&1) || true
    [[ "$differ" =~ ^[0-9]+$ ]] || e2e_fail "compare said: $differ"
    local visible=$((FOGSEEK_WINDOW_WIDTH * FOGSEEK_WINDOW_HEIGHT - masked))
    AGREEMENT=$(((visible - differ) * 1000 / visible))
    AGREEMENT_TEXT="$((visible - differ)) of $visible pixels outside the pawns agree within $COLOUR_TOLERANCE_PERCENT% ($(awk -v a=$((visible - differ)) -v s="$visible" 'BEGIN { printf "%.2f", 100 * a / s }')%), $("$PIXELS" diff "$1" "$2" "${MASKS[@]}") differ at all"
}

# expect_agreement DESCRIPTION A B
expect_agreement() {
    agreement "$2" "$3"
    e2e_check "$1: $AGREEMENT_TEXT" [ "$AGREEMENT" -ge "$MIN_AGREEMENT_PERMILLE" ]
}

# shows_expected FILE: the picture in FILE shows the seeker where it stands
# after EXPECTED_STEP steps.
shows_expected() {
    local f shown=(-1 -1 -1)
    shown_step "$1"
    read -r -a f <<<"${PROBE[$EXPECTED_STEP]}"
    [ "$SHOWN_STEP" -ge 0 ] && read -r -a shown <<<"${PROBE[$SHOWN_STEP]}"
    EXPECTED_CELL="${f[1]}, ${f[2]}"
    [ "${shown[1]},${shown[2]}" = "${f[1]},${f[2]}" ]
}

# play SIDE: starts the program of SIDE, walks STEPS clicks, then chooses each
# of MENU_EVENTS, keeping the picture after each choice as menu-SIDE-N.ppm
# (N from 1; 0 is the picture before the first). The arm64 side is held to
# the amd64 program at start and at each step on the way.
play() {
    local side=$1 i step
    FOGSEEK=${program[$side]}
    start_under_test "$side" "$ASSETS_DIR" "$second"
    if [ "$side" = arm64 ]; then
        echo "ok: the arm64 window showed after $((SECONDS - started)) s"
        shot_showing "a first frame" drawn
        echo "ok: its first frame came after $((SECONDS - started)) s"
        wm_class=$(x_call xprop -id "$FS_WIN" WM_CLASS)
        echo "   xprop -id $FS_WIN WM_CLASS: $wm_class"
        e2e_check "the window's class is fogseek" [ "$wm_class" = 'WM_CLASS(STRING) = "fogseek", "fogseek"' ]
        # No input has come yet, so the first frame is the start picture.
        pawn_masks 0
        expect_agreement "the start picture at $second, against the amd64 program's" "$reference/desktop.ppm" "$SHOT"
    fi
    walk_began=$SECONDS
    for ((step = 1; step <= steps; step++)); do
        click_centre 1
        # A frame drawn after the click shows the step; one that shows
        # another cell is the frame before it, or a wrong step, which the
        # wait's limit then tells.
        if [ "$side" = arm64 ]; then
            EXPECTED_STEP=$step
            shot_showing "the seeker where step $step puts it" shows_expected
            echo "ok: click $step: the seeker stands at ($EXPECTED_CELL), as after step $step"
        fi
    done
    # The program handles the clicks before the menu's press, in order, so
    # the arm64 side need not wait for the last ones to show; the amd64
    # picture before the first choice tells that the choice changed it.
    if [ "$side" = arm64 ]; then
        echo "ok: $steps clicks walked the amd64 program's cells in $((SECONDS - walk_began)) s"
    else
        shot_after_input
        cp "$SHOT" "$E2E_WORK/menu-$side-0.ppm"
    fi
    for i in "${!MENU_EVENTS[@]}"; do
        choose_from_centre "${MENU_ENTRY_OF[i]}"
        shot_after_input
        cp "$SHOT" "$E2E_WORK/menu-$side-$((i + 1)).ppm"
    done
    expect_clean_close
}

# The walk: the amd64 program's, from desktop_reference.sh.
PROBE=()
while read -r line; do
    PROBE+=("$line")
done <"$reference/walk.txt"
[ "${#PROBE[@]}" -eq $((steps + 1)) ] || e2e_fail "$reference/walk.txt holds ${#PROBE[@]} lines, not $((steps + 1))"

started=$SECONDS
play arm64
echo "ok: the arm64 run took $((SECONDS - started)) s"
play amd64

# Where the pawns stand after the walk and each menu choice.
walk=()
for ((step = 1; step <= steps; step++)); do
    walk+=(click)
done
probe_world "$second" "${walk[@]}" "${MENU_EVENTS[@]}"
for i in "${!MENU_EVENTS[@]}"; do
    after=$((i + 1))
    pawn_masks $((steps + after))
    # The entry changed the amd64 picture, so an entry that did nothing on
    # both would not pass.
    e2e_check "on amd64, choice $after (${MENU_EVENTS[i]}) changes the picture" \
        [ "$("$PIXELS" diff "$E2E_WORK/menu-amd64-$i.ppm" "$E2E_WORK/menu-amd64-$after.ppm")" -gt 0 ]
    expect_agreement "choice $after, ${FOGSEEK_MENU_LABELS[${MENU_ENTRY_OF[i]}]}, against amd64" \
        "$E2E_WORK/menu-amd64-$after.ppm" "$E2E_WORK/menu-arm64-$after.ppm"
done
