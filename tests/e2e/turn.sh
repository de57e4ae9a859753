#!/usr/bin/env bash
# The turn step as a user drives it: every release of the left or middle
# button moves the seeker one cell and the camera with it; a press alone and
# a right click that opens the menu never do. Where the red pawn appears tells where
# the seeker stands, checked against world_probe's walk of the same world.
source "$(dirname "$0")/e2e_lib.sh"
e2e_init "$@"

# At this second the seeker starts at (8, 7) and the target at (12, 8); the
# route bends round boxes and reaches the target in nine steps, with the
# target in view all along.
SECOND='2026-01-01 00:00:26'
STEPS_TO_TARGET=9
probe_world "$SECOND" $((STEPS_TO_TARGET + 2))

# Without bitmaps the ground and the boxes are plain greys, so the only
# coloured pixels are the pawns', whatever pictures the assets hold.
mkdir -p "$E2E_WORK/empty"
fogseek_start turn "$E2E_WORK/empty" "$SECOND"
fogseek_settle
before=$SHOT
expect_step "the first picture" 0 "$before"

fogseek_settle
pawn_masks 0
masked_diff "$before" "$SHOT"
e2e_check "untouched, only the spinning pawns change ($MASKED_DIFF pixels elsewhere)" [ "$MASKED_DIFF" -eq 0 ]
spin_only=$("$PIXELS" diff "$before" "$SHOT")

fogseek_click 1
fogseek_settle
expect_step "a left click" 1 "$SHOT"
moved=$("$PIXELS" diff "$before" "$SHOT")
# The camera jumps a whole cell, so nearly every ground pixel changes.
e2e_check "the step moves the picture: $moved pixels changed, against $spin_only from the spin alone" \
    [ "$moved" -gt $((WINDOW_WIDTH * WINDOW_HEIGHT / 3)) -a "$moved" -gt $((20 * spin_only)) ]
stepped=$SHOT

xdo mousedown 1
fogseek_settle
expect_step "a press alone" 1 "$SHOT"
pawn_masks 1
masked_diff "$stepped" "$SHOT"
e2e_check "a press alone leaves the picture as it was ($MASKED_DIFF pixels changed)" [ "$MASKED_DIFF" -eq 0 ]
xdo mouseup 1
fogseek_settle
expect_step "the release after it" 2 "$SHOT"

fogseek_click 2
fogseek_settle
expect_step "a middle click" 3 "$SHOT"

# The right button carries the menu and never reaches the turn step. The
# menu takes no keys, and a right click off it opens it again there.
menu_open 200 150
fogseek_settle
expect_step "a right click that opens the menu" 3 "$SHOT"
xdo key Escape
fogseek_settle
e2e_check "Escape leaves the menu open" [ -n "$(e2e_visible_menus)" ]
menu_open 600 450
e2e_check "a right click off the open menu moves it to the pointer" \
    [ "$MENU_X,$MENU_Y" = "$((WINDOW_X + 600)),$((WINDOW_Y + 450))" ]
fogseek_settle
expect_step "Escape and a right click with the menu open" 3 "$SHOT"

# A left click off the open menu closes it, and its release, which no
# longer belongs to the menu, reaches the window as one step.
xdo mousemove --window "$FS_WIN" 100 100 click 1
menu_wait_closed
fogseek_settle
expect_step "a left click off the open menu closes it and steps once" 4 "$SHOT"

# Choosing entries by dragging onto them with the right button steps
# nothing: fog of war on and off again.
menu_choose "$MENU_FOG_OF_WAR"
menu_choose "$MENU_FOG_OF_WAR"
fogseek_settle
expect_step "two entries chosen with the right button" 4 "$SHOT"

# A left click on an entry chooses it on the press, which also closes the
# menu; a release that comes after that lands on the window and steps, as a
# person's unhurried click does. The entry is "Reset Terrain": within the
# same second it draws the same boxes, and the one it keeps this time, on
# the seeker's first cell (8, 7), lies off the rest of the route.
menu_open 400 300
menu_entry_y "$MENU_RESET_TERRAIN"
xdo mousemove --window "$MENU_WIN" $((MENU_WIDTH / 2)) "$MENU_ENTRY_Y" mousedown 1
menu_wait_closed
fogseek_settle
expect_step "a left press on an entry" 4 "$SHOT"
xdo mouseup 1
fogseek_settle
expect_step "the release of a left click on an entry" 5 "$SHOT"

# The same goes for the right button: pressed on an entry of the open menu
# it chooses and closes, and the release after that reaches the window as
# any release does. Only while the menu is up is the right button the menu's.
menu_open 400 300
menu_entry_y "$MENU_RESET_TERRAIN"
xdo mousemove --window "$MENU_WIN" $((MENU_WIDTH / 2)) "$MENU_ENTRY_Y" mousedown 3
menu_wait_closed
fogseek_settle
expect_step "a right press on an entry of the open menu" 5 "$SHOT"
xdo mouseup 3
fogseek_settle
expect_step "the right release after the menu closed" 6 "$SHOT"

# Quick clicks in one burst: one step for each release, none lost.
xdo click --repeat 2 --delay 30 1
fogseek_settle
expect_step "two quick left clicks" 8 "$SHOT"
fogseek_click 2
fogseek_settle
expect_step "a middle click onto the target" "$STEPS_TO_TARGET" "$SHOT"

# On the target the seeker stays put. Both pawns then share a cell; the
# target's is drawn first, and the seeker's, at the very same depth, loses
# the depth test, so no blue is left.
fogseek_click 1 2
fogseek_settle
expect_step "releases with the seeker on the target" $((STEPS_TO_TARGET + 2)) "$SHOT"
read -r blue _ <<<"$("$PIXELS" pawn "$SHOT" blue)"
e2e_check "the seeker's pawn stands inside the target's ($blue blue pixels)" [ "$blue" -eq 0 ]

fogseek_close
