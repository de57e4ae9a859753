#!/usr/bin/env bash
# What the page is held to, written to the current folder: the desktop
# program's picture at one clock second (desktop.ppm), the cells its turn
# step walks from there (walk.txt, as e2e_world_probe prints them), and
# reference.json: that second (seconds since 1970), the faked clock's rate
# and the window's title, for the page's tests.
# Usage: desktop_reference.sh FOGSEEK CLOSE_WINDOW ASSETS_DIR WORLD_PROBE PIXELS CAPTURE SECOND STEPS
set -euo pipefail
source "$(dirname "$0")/../e2e/e2e_lib.sh"
second=$7
steps=$8
e2e_init "${@:1:6}"

start_under_test desktop "$ASSETS_DIR" "$second"
shot_after_input
cp "$SHOT" desktop.ppm
expect_clean_close
probe_walk "$second" "$steps"
printf '%s\n' "${PROBE[@]}" >walk.txt
title=${FOGSEEK_TITLE//\\/\\\\}
title=${title//\"/\\\"}
printf '{"second": %s, "clockRate": %s, "title": "%s"}\n' \
    "$(TZ=UTC date -d "$second" +%s)" "$FAKE_CLOCK_RATE" "$title" >reference.json
