#!/usr/bin/env bash
# The right-button menu of the real window: its three entries, fog of war
# hiding and showing the ground, a terrain reset within one second keeping
# the terrain, and new pawns moving the camera.
source "$(dirname "$0")/e2e_lib.sh"
e2e_init "$@"

# The seeker starts at (8, 7), mid-grid, so the lower half of the window is
# ground; the target at (12, 8) stands in the fog once fog of war is on.
SECOND='2026-01-01 00:00:26'
WALK=3
probe_walk "$SECOND" "$WALK"

WINDOW_PIXELS=$((FOGSEEK_WINDOW_WIDTH * FOGSEEK_WINDOW_HEIGHT))
BOX_PIXELS=1000       # fewer than a box near the seeker covers
MIN_ENTRY_HEIGHT=10   # room for a line of text

start_under_test menu "$ASSETS_DIR" "$SECOND"
shot_after_input
first=$SHOT
e2e_check "with fog of war off the ground is drawn" clear_lower_half "$first"

# The menu opens on the right button's press and stays while it is held.
expect_menu_at 250 200 mousedown
shot_after_input
e2e_check "the menu opens with its top-left corner at the pointer" \
    [ "$MENU_X,$MENU_Y" = "$((FOGSEEK_WINDOW_X + 250)),$((FOGSEEK_WINDOW_Y + 200))" ]
e2e_check "the menu window is titled 'freeglut menu'" [ "$(xdo getwindowname "$MENU_WIN")" = "freeglut menu" ]
entry_rows=$((MENU_HEIGHT - 2 * FOGSEEK_MENU_BEVEL))
e2e_check "the menu's height ($MENU_HEIGHT) holds three equal entries inside its bevel" \
    [ $((entry_rows % FOGSEEK_MENU_ENTRIES)) -eq 0 -a $((entry_rows / FOGSEEK_MENU_ENTRIES)) -ge "$MIN_ENTRY_HEIGHT" ]
pawn_masks 0
# The menu lies over the window, so a screenshot of the window holds it.
MASKS+=(250 200 $((250 + MENU_WIDTH)) $((200 + MENU_HEIGHT)))
masked_diff "$first" "$SHOT"
e2e_check "opening the menu changes nothing else ($MASKED_DIFF pixels changed)" [ "$MASKED_DIFF" -eq 0 ]
menu_entry_y "$FOGSEEK_MENU_FOG_OF_WAR"
xdo mousemove --window "$MENU_WIN" $((MENU_WIDTH / 2)) "$MENU_ENTRY_Y" mouseup 3
expect_menu_closed
shot_showing "the bottom entry, fog of war, hiding the ground" fogged_lower_half
read -r red _ <<<"$("$PIXELS" pawn "$SHOT" red)"
e2e_check "the target's pawn still shows over its hidden cell ($red red pixels)" [ "$red" -ge "$MIN_PAWN_PIXELS" ]

choose_from_centre "$FOGSEEK_MENU_FOG_OF_WAR"
shot_showing "fog of war switched off again" clear_lower_half
pawn_masks 0
masked_diff "$first" "$SHOT"
e2e_check "fog of war chosen twice gives back the first picture ($MASKED_DIFF pixels differ)" [ "$MASKED_DIFF" -eq 0 ]

# The faked clock still reads the start-up second, so a terrain reset draws
# the very same boxes, and with the pawns where they started nothing changes.
choose_from_centre "$FOGSEEK_MENU_RESET_TERRAIN"
shot_after_input
masked_diff "$first" "$SHOT"
e2e_check "the middle entry, a terrain reset in the same second, keeps the terrain ($MASKED_DIFF pixels differ)" \
    [ "$MASKED_DIFF" -eq 0 ]

# A walk reveals a trail, whether fog of war is on or not, and a terrain
# reset fogs it again. The reset clears boxes only under the pawns as they
# stand: at this second a box is drawn on the seeker's first cell, (8, 7),
# which start-up cleared, and after the walk the reset leaves it there.
click_centre 1 1 1
shot_after_input
expect_step "three steps" "$WALK" "$SHOT"
walked=$SHOT
choose_from_centre "$FOGSEEK_MENU_FOG_OF_WAR"
shot_showing "fog of war on after the walk" fogged_lower_half
trail_clear=$(count_clear "$SHOT" 0 0 "$FOGSEEK_WINDOW_WIDTH" "$FOGSEEK_WINDOW_HEIGHT")
choose_from_centre "$FOGSEEK_MENU_RESET_TERRAIN"
shot_after_input
reset_clear=$(count_clear "$SHOT" 0 0 "$FOGSEEK_WINDOW_WIDTH" "$FOGSEEK_WINDOW_HEIGHT")
e2e_check "a terrain reset fogs the trail again ($trail_clear clear pixels before, $reset_clear after)" \
    [ "$reset_clear" -gt $((trail_clear + WINDOW_PIXELS / 50)) ]
choose_from_centre "$FOGSEEK_MENU_FOG_OF_WAR"
shot_showing "fog of war off after the terrain reset" clear_lower_half
pawn_masks "$WALK"
masked_diff "$walked" "$SHOT"
e2e_check "the box under the seeker's first cell is back ($MASKED_DIFF pixels differ)" \
    [ "$MASKED_DIFF" -gt "$BOX_PIXELS" ]
kept=$SHOT

# The top entry places new pawns, and the camera follows the seeker there.
choose_from_centre "$FOGSEEK_MENU_RESET_PLAYERS"
shot_after_input
moved=$("$PIXELS" diff "$kept" "$SHOT")
e2e_check "new pawns move the camera: $moved of $WINDOW_PIXELS pixels changed" [ "$moved" -gt $((WINDOW_PIXELS / 3)) ]
# The seeker is placed with the cells around it revealed. The middle of the
# window shows the corner of its cell, and no box outside that block can
# stand in front of it.
choose_from_centre "$FOGSEEK_MENU_FOG_OF_WAR"
shot_showing "fog of war on after new pawns" fogged_lower_half
around_seeker=(370 285 430 325)
hidden=$(count_clear "$SHOT" "${around_seeker[@]}")
e2e_check "with fog of war on, the ground around the new seeker is revealed ($hidden hidden pixels there)" \
    [ "$hidden" -eq 0 ]

expect_clean_close
