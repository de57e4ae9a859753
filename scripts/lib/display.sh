# The private X display every window opens on, X clients with a limit,
# reading pictures back, and the browsers' home inside build/. Sourced by
# scripts/lib.sh.
# shellcheck shell=bash

# ensure_display: starts a private X server and exports DISPLAY naming it,
# whatever DISPLAY said before, so nothing is drawn on a person's screen or
# clicked there. FOGSEEK_USE_DISPLAY=1 with DISPLAY set keeps that display.
# The server is stopped when the script exits. FOGSEEK_PRIVATE_DISPLAY names
# it for the tests, which run only on that display.
ensure_display() {
    if [ "${FOGSEEK_USE_DISPLAY:-}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
        return 0
    fi
    start_private_display
}

# start_private_display: Xvfb picks a free display number itself (-displayfd)
# and writes it once it listens, so runs started at the same moment never
# share a server; the server is then asked for its description, which only
# a server that takes clients gives.
start_private_display() {
    local dir number="" deadline
    dir=$(mktemp -d "${TMPDIR:-/tmp}/fogseek-xvfb.XXXXXX")
    # There before the server opens it, so that polling it never fails.
    : >"$dir/display"
    # -noreset: by default the server resets when its last client leaves and
    # refuses connections meanwhile, which fails a program started just then.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
        3>"$dir/display" </dev/null >"$dir/xvfb.log" 2>&1 &
    FOGSEEK_XVFB_PID=$!
    # Should the script be killed outright, with no chance to clean up, the
    # server follows it within a second instead of lingering.
    (
        while kill -0 $$ 2>/dev/null; do sleep 1; done
        kill "$FOGSEEK_XVFB_PID"
    ) </dev/null >/dev/null 2>&1 &
    at_exit "stop_private_display $FOGSEEK_XVFB_PID $! '$dir'"
    deadline=$((SECONDS + FOGSEEK_XVFB_START_LIMIT_S))
    while :; do
        # The number arrives in one write, ended by a newline.
        # Only the number our server wrote is ever used, and only while that
        # server lives: a server of the same number in another chroot shares
        # the abstract socket namespace and would answer in its place.
        if [ "$(tail -c 1 "$dir/display")" = "" ] && [ -s "$dir/display" ]; then
            number=$(head -n 1 "$dir/display")
            DISPLAY=":$number" timeout "$FOGSEEK_X_CALL_LIMIT_S" xdpyinfo >/dev/null 2>&1 &&
                kill -0 "$FOGSEEK_XVFB_PID" 2>/dev/null && break
        fi
        if ! kill -0 "$FOGSEEK_XVFB_PID" 2>/dev/null; then
            echo "$(basename "$0"): the private X server (Xvfb) ended at start; it said:" >&2
            sed 's/^/  /' "$dir/xvfb.log" >&2
            exit 1
        fi
        if [ "$SECONDS" -gt "$deadline" ]; then
            echo "$(basename "$0"): the private X server (Xvfb) took no clients within" \
                "$FOGSEEK_XVFB_START_LIMIT_S s${number:+ on :$number}; it said:" >&2
            sed 's/^/  /' "$dir/xvfb.log" >&2
            exit 1
        fi
        sleep "$FOGSEEK_POLL_S"
    done
    export DISPLAY=":$number"
    export FOGSEEK_PRIVATE_DISPLAY=$DISPLAY
    # Mesa keeps the shaders it compiles in the home folder unless told
    # otherwise; what the scripts run keeps them in the project's build folder.
    export MESA_SHADER_CACHE_DIR="$FOGSEEK_ROOT/build/mesa-shader-cache"
}

# stop_private_display PID WATCHDOG DIR: ends the server by its own process
# id, by force when it does not end within its limit.
stop_private_display() {
    local pid=$1 deadline=$((SECONDS + FOGSEEK_XVFB_STOP_LIMIT_S))
    kill "$2" 2>/dev/null
    kill "$pid" 2>/dev/null
    while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -le "$deadline" ]; do
        sleep "$FOGSEEK_POLL_S"
    done
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
    rm -rf "$3"
    return 0
}

# x_call COMMAND...: runs an X client, for at most FOGSEEK_X_CALL_LIMIT_S
# seconds; says so when the limit ended it.
x_call() {
    local status=0
    timeout "$FOGSEEK_X_CALL_LIMIT_S" "$@" || status=$?
    [ "$status" -eq 124 ] &&
        echo "$(basename "$0"): $1 got no answer from the X server within $FOGSEEK_X_CALL_LIMIT_S s" >&2
    return "$status"
}

# capture BUILD WINDOW FILE: saves what WINDOW shows (or "root": the whole
# screen) as FILE, a .png or a .ppm, with the capture_window tool built in
# BUILD.
capture() {
    x_call "$1/capture_window" "$2" "$3"
}

# A capture is a binary PPM: three header lines ("P6", "WIDTH HEIGHT", "255"),
# then three bytes a pixel.
ppm_header_bytes() {
    head -n 3 "$1" | wc -c
}

# colours FILE: how many different colours the PPM capture FILE shows.
colours() {
    tail -c +"$(($(ppm_header_bytes "$1") + 1))" "$1" | od -An -v -tx1 -w3 | sort -u | wc -l
}

# The real ImageMagick, even where another `convert` comes first on PATH.
imagemagick_convert() {
    /usr/bin/convert "$@"
}

# in_browser_home COMMAND...: runs COMMAND with the home and cache folders
# that Chromium writes to inside build/, so that a test run leaves nothing
# in the user's home.
in_browser_home() {
    local home="$FOGSEEK_ROOT/build/browser-home"
    mkdir -p "$home"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" "$@"
}
