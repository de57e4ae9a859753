#!/usr/bin/env bash
# Start-up of the real program: its window's title, size and place whatever
# the command line asks, a first picture with or without its bitmaps, the
# same first world for two starts within one second, and a clean end on
# WM_DELETE_WINDOW with nothing printed.
source "$(dirname "$0")/e2e_lib.sh"
e2e_init "$@"

SECOND='2026-01-01 00:00:26'
NEXT_SECOND='2026-01-01 00:00:27'
WINDOW_PIXELS=$((FOGSEEK_WINDOW_WIDTH * FOGSEEK_WINDOW_HEIGHT))
# The title is a promise to the people who look for the window by it, so this
# check holds its own copy instead of the build's facts: changing the title
# in the program fails here until this line is changed too.
EXPECTED_TITLE='Zorbl lol!!111!! ths pr0grm ro><0r5!11 rofl!!!'

check_window() {
    # shellcheck disable=SC2034  # set by the eval below; local, so no global is clobbered
    local WINDOW X Y WIDTH HEIGHT SCREEN
    e2e_check "$FS_NAME: the title is exactly '$EXPECTED_TITLE'" [ "$(xdo getwindowname "$FS_WIN")" = "$EXPECTED_TITLE" ]
    eval "$(xdo getwindowgeometry --shell "$FS_WIN")"
    e2e_check "$FS_NAME: the window is ${WIDTH}x$HEIGHT at ($X, $Y); it must be ${FOGSEEK_WINDOW_WIDTH}x$FOGSEEK_WINDOW_HEIGHT at ($FOGSEEK_WINDOW_X, $FOGSEEK_WINDOW_Y)" \
        [ "$WIDTH,$HEIGHT,$X,$Y" = "$FOGSEEK_WINDOW_WIDTH,$FOGSEEK_WINDOW_HEIGHT,$FOGSEEK_WINDOW_X,$FOGSEEK_WINDOW_Y" ]
}

# drawn FILE: a world is in the picture. Whatever the world, the seeker's
# pawn stands at the middle with ground around it, and the clear colour
# fills at most the sky and what lies beyond the grid.
drawn() {
    local clear blue
    clear=$(count_clear "$1" 0 0 "$FOGSEEK_WINDOW_WIDTH" "$FOGSEEK_WINDOW_HEIGHT")
    read -r blue _ <<<"$("$PIXELS" pawn "$1" blue)"
    [ "$clear" -lt $((WINDOW_PIXELS * 3 / 4)) ] && [ "$blue" -gt 0 ]
}

# On the real clock, from the folder with the bitmaps, as a user starts it.
start_under_test plain "$ASSETS_DIR" -
check_window
shot_showing "a first picture" drawn
echo "ok: plain: the first picture shows a world"
expect_clean_close

# GLUT takes -geometry from the command line; the program sets its own
# size and place after that.
start_under_test geometry "$ASSETS_DIR" - -geometry 300x200+50+50
check_window
shot_showing "a first picture" drawn
expect_clean_close

# Without ground.bmp and box.bmp it still opens, draws, steps and toggles.
probe_walk "$SECOND" 1
mkdir -p "$E2E_WORK/empty"
start_under_test no-bitmaps "$E2E_WORK/empty" "$SECOND"
check_window
shot_showing "a first picture without bitmaps" drawn
expect_step "no bitmaps: the first picture" 0 "$SHOT"
click_centre 1
shot_after_input
expect_step "no bitmaps: a click" 1 "$SHOT"
choose_from_centre "$FOGSEEK_MENU_FOG_OF_WAR"
shot_showing "fog of war without bitmaps" fogged_lower_half
echo "ok: no bitmaps: fog of war from the menu hides the ground"
expect_clean_close

# Two starts in the same second build the same world: the same picture but
# for the spinning pawns. A start one second later, as a control, does not.
probe_walk "$SECOND" 0
pawn_masks 0
first_picture() {  # first_picture NAME SECOND: FIRST becomes its first picture
    start_under_test "$1" "$ASSETS_DIR" "$2"
    shot_after_input
    FIRST=$SHOT
    expect_clean_close
}
first_picture same-second-1 "$SECOND"
one=$FIRST
first_picture same-second-2 "$SECOND"
masked_diff "$one" "$FIRST"
e2e_check "two starts in the same second show the same world ($MASKED_DIFF pixels differ outside the pawns)" \
    [ "$MASKED_DIFF" -eq 0 ]
first_picture next-second "$NEXT_SECOND"
masked_diff "$one" "$FIRST"
e2e_check "a start one second later shows another world ($MASKED_DIFF pixels differ)" \
    [ "$MASKED_DIFF" -gt $((WINDOW_PIXELS / 3)) ]
