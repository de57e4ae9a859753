#!/usr/bin/env bash
# The turn step as a user drives it: every click of the left or middle
# button, of the wheel or of an extra button moves the seeker one cell and the
# camera with it; a press alone, a right click that opens the menu and a
# release whose press went to the menu never do. Where the red pawn appears
# tells where the seeker stands, checked against world_probe's walk of the
# same world.
source "$(dirname "$0")/e2e_lib.sh"
e2e_init "$@"

# At this second the seeker starts at (8, 7) and the target at (12, 8); the
# route bends round boxes and reaches the target in nine steps, with the
# target in view all along.
SECOND='2026-01-01 00:00:26'
STEPS_TO_TARGET=9
probe_walk "$SECOND" $((STEPS_TO_TARGET + 2))

# Without bitmaps the ground and the boxes are plain greys, so the only
# coloured pixels are the pawns', whatever pictures the assets hold.
mkdir -p "$E2E_WORK/empty"
start_under_test turn "$E2E_WORK/empty" "$SECOND"
shot_after_input
before=$SHOT
expect_step "the first picture" 0 "$before"

shot_after_input
pawn_masks 0
masked_diff "$before" "$SHOT"
e2e_check "untouched, only the spinning pawns change ($MASKED_DIFF pixels elsewhere)" [ "$MASKED_DIFF" -eq 0 ]
spin_only=$("$PIXELS" diff "$before" "$SHOT")

click_centre 1
shot_after_input
expect_step "a left click" 1 "$SHOT"
moved=$("$PIXELS" diff "$before" "$SHOT")
# The camera jumps a whole cell, so nearly every ground pixel changes.
e2e_check "the step moves the picture: $moved pixels changed, against $spin_only from the spin alone" \
    [ "$moved" -gt $((FOGSEEK_WINDOW_WIDTH * FOGSEEK_WINDOW_HEIGHT / 3)) -a "$moved" -gt $((20 * spin_only)) ]
stepped=$SHOT

xdo mousedown 1
shot_after_input
expect_step "a press alone" 1 "$SHOT"
pawn_masks 1
masked_diff "$stepped" "$SHOT"
e2e_check "a press alone leaves the picture as it was ($MASKED_DIFF pixels changed)" [ "$MASKED_DIFF" -eq 0 ]
xdo mouseup 1
shot_after_input
expect_step "the release after it" 2 "$SHOT"

click_centre 2
shot_after_input
expect_step "a middle click" 3 "$SHOT"

# The right button carries the menu and never reaches the turn step. The
# menu takes no keys, and a right click off it opens it again there.
expect_menu_at 200 150
shot_after_input
expect_step "a right click that opens the menu" 3 "$SHOT"
xdo key Escape
shot_after_input
e2e_check "Escape leaves the menu open" [ -n "$(e2e_visible_menus)" ]
expect_menu_at 600 450
e2e_check "a right click off the open menu moves it to the pointer" \
    [ "$MENU_X,$MENU_Y" = "$((FOGSEEK_WINDOW_X + 600)),$((FOGSEEK_WINDOW_Y + 450))" ]
shot_after_input
expect_step "Escape and a right click with the menu open" 3 "$SHOT"

# A left click off the open menu closes it on the press; the release then
# reaches the window, which never saw its press, and steps nothing.
xdo mousemove --window "$FS_WIN" 100 100 click 1
expect_menu_closed
shot_after_input
expect_step "a left click off the open menu closes it without a step" 3 "$SHOT"

# Choosing entries by dragging onto them with the right button steps
# nothing: fog of war on and off again.
choose_from_centre "$FOGSEEK_MENU_FOG_OF_WAR"
choose_from_centre "$FOGSEEK_MENU_FOG_OF_WAR"
shot_after_input
expect_step "two entries chosen with the right button" 3 "$SHOT"

# A press on an entry of the open menu, with either button, chooses it and
# closes the menu; the release that comes after that lands on the window,
# which never saw the press, and steps nothing. The entry is "Reset Terrain":
# within the same second it draws the same boxes, and the one it keeps this
# time, on the seeker's first cell (8, 7), lies off the rest of the route.
for button in 1 3; do
    expect_menu_at 400 300
    menu_entry_y "$FOGSEEK_MENU_RESET_TERRAIN"
    xdo mousemove --window "$MENU_WIN" $((MENU_WIDTH / 2)) "$MENU_ENTRY_Y" mousedown "$button"
    expect_menu_closed
    shot_after_input
    expect_step "button $button pressed on an entry" 3 "$SHOT"
    xdo mouseup "$button"
    shot_after_input
    expect_step "the release of button $button after it chose an entry" 3 "$SHOT"
done

# Quick clicks in one burst: one step for each release, none lost.
xdo click --repeat 2 --delay 30 1
shot_after_input
expect_step "two quick left clicks" 5 "$SHOT"
click_centre 2
shot_after_input
expect_step "a middle click" 6 "$SHOT"

# The wheel's notches come as presses and releases of buttons 4 and 5, and
# buttons past the wheel (8, back on many mice) come as clicks too.
click_centre 4
shot_after_input
expect_step "a notch of the wheel up" 7 "$SHOT"
click_centre 5
shot_after_input
expect_step "a notch of the wheel down" 8 "$SHOT"
click_centre 8
shot_after_input
expect_step "an extra button onto the target" "$STEPS_TO_TARGET" "$SHOT"

# On the target the seeker stays put. Both pawns then share a cell; the
# target's is drawn first, and the seeker's, at the very same depth, loses
# the depth test, so no blue is left.
click_centre 1 2
shot_after_input
expect_step "releases with the seeker on the target" $((STEPS_TO_TARGET + 2)) "$SHOT"
read -r blue _ <<<"$("$PIXELS" pawn "$SHOT" blue)"
e2e_check "the seeker's pawn stands inside the target's ($blue blue pixels)" [ "$blue" -eq 0 ]

expect_clean_close
