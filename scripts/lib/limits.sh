# Every wait's limit, in seconds, in one place, and how often a wait looks
# again. Sourced by scripts/lib.sh.
# shellcheck shell=bash
# shellcheck disable=SC2034  # its settings are read by the scripts that source it

# Another apt or dpkg at work (an install started beside this one) is
# waited for this long, looking again every few seconds.
FOGSEEK_APT_LOCK_LIMIT_S=900
FOGSEEK_APT_LOCK_POLL_S=2

# Limits of every wait on the X server and on fogseek, in seconds; the
# machines are small and shared, so each is far above what a healthy run
# needs. The end-to-end tests wait less for a menu or a frame, so that a
# stuck test says what it waited for before CTest's timeout ends it; under
# valgrind the program is many times slower. The soak's probe is short on
# purpose: a step that has not shown by then did not move the picture.
FOGSEEK_XVFB_START_LIMIT_S=30
FOGSEEK_XVFB_STOP_LIMIT_S=5
FOGSEEK_X_CALL_LIMIT_S=20
FOGSEEK_WINDOW_LIMIT_S=30
FOGSEEK_GONE_LIMIT_S=5
FOGSEEK_FRAME_LIMIT_S=30
FOGSEEK_MENU_LIMIT_S=30
FOGSEEK_EXIT_LIMIT_S=30
FOGSEEK_TEST_MENU_LIMIT_S=10
FOGSEEK_TEST_FRAME_LIMIT_S=10
FOGSEEK_VALGRIND_WINDOW_LIMIT_S=180
FOGSEEK_VALGRIND_MENU_LIMIT_S=120
FOGSEEK_VALGRIND_EXIT_LIMIT_S=600
FOGSEEK_SOAK_PROBE_LIMIT_S=2
# Wine: setting up its Windows once, its server settling after, each unit test
# (CTest's limit), and the program's window, first frame, step and exit, far
# above what a healthy run on a busy machine needs.
FOGSEEK_WINE_BOOT_LIMIT_S=300
FOGSEEK_WINE_SETTLE_LIMIT_S=60
FOGSEEK_WINE_TEST_LIMIT_S=300
FOGSEEK_WINE_WINDOW_LIMIT_S=120
FOGSEEK_WINE_FRAME_LIMIT_S=60
# A step shows in the next frame, a few milliseconds after the click.
FOGSEEK_WINE_STEP_LIMIT_S=8
# qemu: each unit test of the ARM build (CTest's limit), and a frame or the
# menu of the ARM program, whose software driver first compiles its drawing
# code for an emulated processor.
FOGSEEK_QEMU_TEST_LIMIT_S=600
FOGSEEK_QEMU_FRAME_LIMIT_S=60
FOGSEEK_QEMU_MENU_LIMIT_S=60
# The installed package in a fresh root that shares a busy machine.
FOGSEEK_ROOT_WINDOW_LIMIT_S=60
FOGSEEK_ROOT_FRAME_LIMIT_S=60
# The web benchmark in its three engines: a healthy run takes two to three
# minutes here; a hung browser ends at this.
FOGSEEK_WEB_BENCH_LIMIT_S=1500
# One engine's run of the page's tests: two to seven minutes here, by the
# machine's load; a hung one ends at this.
FOGSEEK_PAGE_TEST_LIMIT_S=900
# How often a wait looks again.
FOGSEEK_POLL_S=0.02
