#!/usr/bin/env bash
# Choosing a menu entry never moves the seeker, whichever way a person
# chooses it: a right click to open the menu and then an unhurried left click
# on the entry (press, a moment, release), a quick left click, or the right
# button held from the window onto the entry and released there. Each entry's
# own action is still done, and clicks on the window around the choices still
# step: the right button too, on the window's top row and left column, where
# freeglut opens no menu. Where the red pawn appears tells where the seeker
# stands, checked against world_probe's play of the same events.
source "$(dirname "$0")/e2e_lib.sh"
e2e_init "$@"

# At this second the seeker starts at (8, 7) and the target at (12, 8), both
# pawns stay in view through the whole play, and at every point a click would
# move the seeker, so a step taken by mistake shows.
SECOND='2026-01-01 00:00:26'
EVENTS=(click fog click terrain players)
probe_world "$SECOND" "${EVENTS[@]}"
PROBE_NEXT_X=11
PROBE_NEXT_Z=12
for line in "${PROBE[@]}"; do
    read -r -a f <<<"$line"
    e2e_check "after event ${f[0]} of this world a click would move the seeker" \
        [ "${f[1]},${f[2]}" != "${f[PROBE_NEXT_X]},${f[PROBE_NEXT_Z]}" ]
done

WINDOW_PIXELS=$((FOGSEEK_WINDOW_WIDTH * FOGSEEK_WINDOW_HEIGHT))
# The clicks on the window in each run, as xdotool arguments: where, then
# which button.
CENTRE="$((FOGSEEK_WINDOW_WIDTH / 2)) $((FOGSEEK_WINDOW_HEIGHT / 2))"
TOP_ROW="$((FOGSEEK_WINDOW_WIDTH / 2)) 0"
LEFT_COLUMN="0 $((FOGSEEK_WINDOW_HEIGHT / 2))"
declare -A FIRST_CLICK=([slow]="$CENTRE 1" [click]="$TOP_ROW 3" [drag]="$CENTRE 4")
declare -A SECOND_CLICK=([slow]="$CENTRE 2" [click]="$LEFT_COLUMN 3" [drag]="$CENTRE 8")

# window_click DESCRIPTION EVENT X Y BUTTON: one click on the window, which
# must take the seeker to where it stands after EVENT and open no menu.
window_click() {
    xdo mousemove --window "$FS_WIN" "$3" "$4" click "$5"
    shot_after_input
    expect_step "$1" "$2" "$SHOT"
    e2e_check "$1 opens no menu" [ -z "$(e2e_visible_menus)" ]
}

# A fresh program for each way, so that every terrain reset falls within the
# faked start-up second and rebuilds the probe's terrain.
for way in "${FOGSEEK_MENU_WAYS[@]}"; do
    start_under_test "$way" "$E2E_WORK" "$SECOND"
    shot_after_input
    expect_step "$way: the first picture" 0 "$SHOT"
    read -r x y button <<<"${FIRST_CLICK[$way]}"
    window_click "$way: a click of button $button at ($x, $y)" 1 "$x" "$y" "$button"

    choose_from_centre "$FOGSEEK_MENU_FOG_OF_WAR" "$way"
    shot_showing "$way: \"Fog Of War\" hiding the ground" fogged_lower_half
    shot_after_input
    expect_step "$way: \"Fog Of War\" chosen, no step" 2 "$SHOT"

    read -r x y button <<<"${SECOND_CLICK[$way]}"
    window_click "$way: a click of button $button at ($x, $y)" 3 "$x" "$y" "$button"
    shot_after_input
    trail_clear=$(count_clear "$SHOT" 0 0 "$FOGSEEK_WINDOW_WIDTH" "$FOGSEEK_WINDOW_HEIGHT")

    # In the same second the terrain is the same; what shows the reset is the
    # fog, laid again over the trail the two steps revealed: about 9,600
    # pixels, against a few dozen that the spinning pawns can change.
    choose_from_centre "$FOGSEEK_MENU_RESET_TERRAIN" "$way"
    shot_after_input
    expect_step "$way: \"Reset Terrain\" chosen, no step" 4 "$SHOT"
    reset_clear=$(count_clear "$SHOT" 0 0 "$FOGSEEK_WINDOW_WIDTH" "$FOGSEEK_WINDOW_HEIGHT")
    e2e_check "$way: \"Reset Terrain\" fogs the trail again ($trail_clear clear pixels before, $reset_clear after)" \
        [ "$reset_clear" -gt $((trail_clear + WINDOW_PIXELS / 100)) ]

    # New pawns: the seeker stands where the placement put it, not a step on.
    choose_from_centre "$FOGSEEK_MENU_RESET_PLAYERS" "$way"
    shot_after_input
    expect_step "$way: \"Reset Players\" chosen, new pawns and no step" 5 "$SHOT"
    expect_clean_close
done
