#!/usr/bin/env bash
# Closing the window in awkward moments: with the menu open, with a mouse
# button held down, right after a terrain reset. Each time WM_DELETE_WINDOW
# must end fogseek with status 0 and nothing printed.
source "$(dirname "$0")/e2e_lib.sh"
e2e_init "$@"

SECOND='2026-01-01 00:00:26'

fogseek_start menu-open "$ASSETS_DIR" "$SECOND"
fogseek_settle
menu_open 300 200
fogseek_close
e2e_check "the menu went with the program" [ -z "$(e2e_visible_menus)" ]

# Buttons held down through the close are let go only once fogseek is gone.
fogseek_start menu-held-open "$ASSETS_DIR" "$SECOND"
fogseek_settle
menu_open 300 200 mousedown
fogseek_close
xdo mouseup 3

fogseek_start left-held "$ASSETS_DIR" "$SECOND"
fogseek_settle
xdo mousedown 1
fogseek_settle
fogseek_close
xdo mouseup 1

fogseek_start middle-held "$ASSETS_DIR" "$SECOND"
fogseek_settle
xdo mousedown 2
fogseek_settle
fogseek_close
xdo mouseup 2

# No settling here: the close arrives while the reset's frame is still due.
fogseek_start after-terrain-reset "$ASSETS_DIR" "$SECOND"
fogseek_settle
menu_choose "$FOGSEEK_MENU_RESET_TERRAIN"
fogseek_close

# Closed as soon as its window shows, on the real clock.
fogseek_start at-once "$ASSETS_DIR" -
fogseek_close
