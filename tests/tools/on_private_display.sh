#!/usr/bin/env bash
# Runs a test that opens windows only on the private X server that
# scripts/test starts, or on DISPLAY when FOGSEEK_USE_DISPLAY=1 asks for it,
# so that ctest run by hand never draws on a person's screen. Anywhere else
# it exits 77, which CTest reports as a skip. Listing a GoogleTest binary's
# cases opens no window and runs anywhere.
# Usage: on_private_display.sh COMMAND [ARGS...]
case " $* " in
    *" --gtest_list_tests "*) exec "$@" ;;
esac
if [ -z "${DISPLAY:-}" ] || { [ "$DISPLAY" != "${FOGSEEK_PRIVATE_DISPLAY:-}" ] &&
    [ "${FOGSEEK_USE_DISPLAY:-}" != 1 ]; }; then
    echo "skipped: no private X display; scripts/test provides one (FOGSEEK_USE_DISPLAY=1 uses DISPLAY)"
    exit 77
fi
exec "$@"
