#!/usr/bin/env bash
# Closing the window in awkward moments: with the menu open, with a mouse
# button held down, right after a terrain reset. Each time WM_DELETE_WINDOW
# must end fogseek with status 0 and nothing printed.
source "$(dirname "$0")/e2e_lib.sh"
e2e_init "$@"

SECOND='2026-01-01 00:00:26'

start_under_test menu-open "$ASSETS_DIR" "$SECOND"
shot_after_input
expect_menu_at 300 200
expect_clean_close
e2e_check "the menu went with the program" [ -z "$(e2e_visible_menus)" ]

# Buttons held down through the close are let go only once fogseek is gone.
start_under_test menu-held-open "$ASSETS_DIR" "$SECOND"
shot_after_input
expect_menu_at 300 200 mousedown
expect_clean_close
xdo mouseup 3

start_under_test left-held "$ASSETS_DIR" "$SECOND"
shot_after_input
xdo mousedown 1
shot_after_input
expect_clean_close
xdo mouseup 1

start_under_test middle-held "$ASSETS_DIR" "$SECOND"
shot_after_input
xdo mousedown 2
shot_after_input
expect_clean_close
xdo mouseup 2

# No settling here: the close arrives while the reset's frame is still due.
start_under_test after-terrain-reset "$ASSETS_DIR" "$SECOND"
shot_after_input
choose_from_centre "$FOGSEEK_MENU_RESET_TERRAIN"
expect_clean_close

# Closed as soon as its window shows, on the real clock.
start_under_test at-once "$ASSETS_DIR" -
expect_clean_close
