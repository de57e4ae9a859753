#!/usr/bin/env bash
# The page's tests: takes the desktop program's picture and walk for one
# clock second in a private X server, then drives the page in each browser
# engine (page_test.js) and holds it to both: the page with the world's
# read-out built in build/web-probe/, and the page as it ships, in
# build/web/. Headless Chromium, and WebKitGTK's MiniBrowser and Firefox ESR
# on the private X server; one page build and one desktop run serve all three.
# Run by `scripts/web --test [ENGINE]...`, after both pages are built.
#
# Usage: run.sh [ENGINE]...   (chromium, webkit, gecko; all three when none)
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"

root="$FOGSEEK_ROOT"
site="$root/build/web-probe"
shipped="$root/build/web"
desktop="$root/build/test"
work="$root/build/web-test"
ENGINES=(chromium webkit gecko)
# The second both programs start in, and how many steps the walk takes.
SECOND="2026-03-14 15:09:26"
STEPS=20

engines=("$@")
[ ${#engines[@]} -gt 0 ] || engines=("${ENGINES[@]}")
for engine in "${engines[@]}"; do
    [[ " ${ENGINES[*]} " == *" $engine "* ]] || {
        echo "web test: no engine $engine; there are ${ENGINES[*]}" >&2
        exit 2
    }
done

for page in "$site/fogseek.wasm" "$shipped/fogseek.html"; do
    [ -e "$page" ] || { echo "web test: no $page; run scripts/web --test" >&2; exit 1; }
done
ensure_packages $FOGSEEK_BUILD_PACKAGES $FOGSEEK_DISPLAY_PACKAGES libgtest-dev faketime $FOGSEEK_BROWSER_PACKAGES
command -v node >/dev/null || ensure_packages nodejs

# The desktop side: the same build scripts/test makes, so nothing is rebuilt there.
build_preset test "$desktop" fogseek close_window capture_window e2e_world_probe e2e_pixels

rm -rf "$work"
mkdir -p "$work"
# The desktop program, WebKitGTK and Firefox all draw on this private server.
ensure_display
# The constants the desktop's own tests use: title, window size, clock rate.
source "$root/tests/e2e/e2e_lib.sh"
load_facts "$desktop"
(cd "$work" && bash "$root/tests/web/desktop_reference.sh" "$desktop/fogseek" \
    "$desktop/close_window" "$root/assets" "$desktop/tests/e2e/e2e_world_probe" \
    "$desktop/tests/e2e/e2e_pixels" "$desktop/capture_window" "$SECOND" "$STEPS")

failed=()
for engine in "${engines[@]}"; do
    mkdir -p "$work/$engine"
    started=$SECONDS
    status=0
    in_browser_home timeout "$FOGSEEK_PAGE_TEST_LIMIT_S" node "$root/tests/web/page_test.js" --engine "$engine" \
        --site "$site" --shipped "$shipped" --desktop "$work/desktop.ppm" --walk "$work/walk.txt" \
        --second "$(TZ=UTC date -d "$SECOND" +%s)" --clock-rate "$FAKE_CLOCK_RATE" \
        --title "$FOGSEEK_TITLE" --fixtures "$root/tests/bitmap/bmpsuite/g" --out "$work/$engine" || status=$?
    [ "$status" -eq 124 ] && echo "web test: the $engine run did not end within $FOGSEEK_PAGE_TEST_LIMIT_S s" >&2
    echo "web test: $engine took $((SECONDS - started)) s"
    [ "$status" -eq 0 ] || failed+=("$engine")
done
[ ${#failed[@]} -eq 0 ] || fail "the page failed its tests in ${failed[*]}"
