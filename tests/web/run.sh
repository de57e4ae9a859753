#!/usr/bin/env bash
# The page's tests, in two steps that CTest runs as tests of their own
# (tests/web/CMakeLists.txt): the desktop program's reference, made once,
# and each browser engine's run of every *_test.js here against the page as
# it ships in build/web/ (the hosted folder and its one file, fogseek.html,
# from the same build), through Node.js's own test runner. An engine whose
# packages are missing is skipped (77); scripts/web --test installs them.
#
# Usage: run.sh reference WORK FOGSEEK CLOSE_WINDOW ASSETS_DIR WORLD_PROBE PIXELS CAPTURE
#          the desktop's picture and walk for one clock second, in WORK/reference/
#        run.sh ENGINE WORK
#          the page's tests in ENGINE (chromium, webkit, gecko), held to
#          WORK/reference/; its pictures and browser profiles in WORK/ENGINE/
#          FOGSEEK_PAGE_AREAS, a glob over the areas' names (default *),
#          runs fewer, e.g. FOGSEEK_PAGE_AREAS=walk for walk_test.js
# The desktop program, WebKitGTK and Firefox draw on the X server in
# DISPLAY; headless Chromium needs none.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"

here="$FOGSEEK_ROOT/tests/web"
site="$FOGSEEK_ROOT/build/web"
# The second the desktop program starts in, and how many steps its walk takes.
SECOND="2026-03-14 15:09:26"
STEPS=20
# What each engine needs beyond Node.js: its browser and driver, and the X
# server's input for the two that run on it.
declare -A ENGINE_PACKAGES=(
    [chromium]="chromium chromium-driver"
    [webkit]="webkit2gtk-driver xdotool"
    [gecko]="firefox-esr node-ws xdotool"
)

mode=${1:-}
work=${2:-}
[ -n "$work" ] || usage_error "run.sh reference WORK FOGSEEK ... | run.sh ENGINE WORK"

if [ "$mode" = reference ]; then
    [ $# -eq 8 ] || usage_error "run.sh reference WORK FOGSEEK CLOSE_WINDOW ASSETS_DIR WORLD_PROBE PIXELS CAPTURE"
    rm -rf "$work/reference"
    mkdir -p "$work/reference"
    cd "$work/reference"
    exec bash "$here/desktop_reference.sh" "${@:3}" "$SECOND" "$STEPS"
fi

[ -v "ENGINE_PACKAGES[$mode]" ] || usage_error "no engine $mode; there are ${!ENGINE_PACKAGES[*]}"
missing=()
for package in ${ENGINE_PACKAGES[$mode]}; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
command -v node >/dev/null || missing+=(nodejs)
if [ ${#missing[@]} -gt 0 ]; then
    echo "skipped: the $mode engine needs ${missing[*]}; scripts/web --test installs them"
    exit 77
fi
for file in "$site/fogseek.html" "$site/facts.json" "$work/reference/reference.json"; do
    [ -e "$file" ] || fail "web test: no $file; scripts/web --test makes it"
done

out="$work/$mode"
rm -rf "$out"
mkdir -p "$out"
export FOGSEEK_PAGE_ENGINE="$mode" FOGSEEK_PAGE_SITE="$site" FOGSEEK_PAGE_REFERENCE="$work/reference" \
    FOGSEEK_PAGE_OUT="$out"
# The areas are a glob on purpose, so that a pattern picks several.
# shellcheck disable=SC2206
areas=("$here"/${FOGSEEK_PAGE_AREAS:-*}_test.js)
[ -e "${areas[0]}" ] || usage_error "no page test area matches ${FOGSEEK_PAGE_AREAS:-*}"
runner=(node --test)
started=$SECONDS
status=0
# One test file at a time: WebKitGTK and Firefox share the X server's
# pointer and focus. A Node.js older than 20.10 runs the files of one
# invocation all at once, so there each file gets its own.
if node --help | grep -q -- --test-concurrency; then
    in_browser_home timeout "$FOGSEEK_PAGE_TEST_LIMIT_S" "${runner[@]}" --test-concurrency=1 "${areas[@]}" ||
        status=$?
else
    for area in "${areas[@]}"; do
        in_browser_home timeout "$FOGSEEK_PAGE_TEST_LIMIT_S" "${runner[@]}" "$area" || status=$?
    done
fi
[ "$status" -ne 124 ] || echo "web test: the $mode run did not end within $FOGSEEK_PAGE_TEST_LIMIT_S s" >&2
echo "web test: $mode took $((SECONDS - started)) s"
exit "$status"
