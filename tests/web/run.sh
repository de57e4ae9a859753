#!/usr/bin/env bash
# The page's tests: takes the desktop program's picture and walk for one
# clock second in a private X server, then drives the page in headless
# Chromium (page_test.js) and holds it to both: the page with the world's
# read-out built in build/web-probe/, and the page as it ships, in build/web/.
# Run by `scripts/web --test`, after both are built.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"

root="$FOGSEEK_ROOT"
site="$root/build/web-probe"
shipped="$root/build/web"
desktop="$root/build/test"
work="$root/build/web-test"
# The second both programs start in, and how many steps the walk takes.
SECOND="2026-03-14 15:09:26"
STEPS=20
# The whole browser run takes about a minute here; a hung one ends at this.
PAGE_TEST_LIMIT_S=900

for page in "$site/fogseek.wasm" "$shipped/fogseek.html"; do
    [ -e "$page" ] || { echo "web test: no $page; run scripts/web --test" >&2; exit 1; }
done
ensure_packages $FOGSEEK_BUILD_PACKAGES $FOGSEEK_DISPLAY_PACKAGES libgtest-dev faketime chromium \
    chromium-driver
command -v node >/dev/null || ensure_packages nodejs

# The desktop side: the same build scripts/test makes, so nothing is rebuilt there.
cmake -S "$root" -B "$desktop" -DCMAKE_BUILD_TYPE=Release -DFOGSEEK_WERROR=ON >/dev/null
cmake --build "$desktop" -j "$(nproc)" --target fogseek close_window capture_window \
    e2e_world_probe e2e_pixels >/dev/null

rm -rf "$work"
mkdir -p "$work"
ensure_display
# The constants the desktop's own tests use: title, window size, clock rate.
source "$root/tests/e2e/e2e_lib.sh"
(cd "$work" && bash "$root/tests/web/desktop_reference.sh" "$desktop/fogseek" \
    "$desktop/close_window" "$root/assets" "$desktop/tests/e2e/e2e_world_probe" \
    "$desktop/tests/e2e/e2e_pixels" "$desktop/capture_window" "$SECOND" "$STEPS")

status=0
in_browser_home timeout "$PAGE_TEST_LIMIT_S" node "$root/tests/web/page_test.js" \
    --site "$site" --shipped "$shipped" --desktop "$work/desktop.ppm" --walk "$work/walk.txt" \
    --second "$(TZ=UTC date -d "$SECOND" +%s)" --clock-rate "$FAKE_CLOCK_RATE" \
    --title "$FOGSEEK_TITLE" --fixtures "$root/tests/bitmap/bmpsuite/g" --out "$work" || status=$?
[ "$status" -eq 124 ] && echo "web test: the browser run did not end within $PAGE_TEST_LIMIT_S s" >&2
exit "$status"
