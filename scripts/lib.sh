#!/usr/bin/env bash
# Shared by the project's scripts and end-to-end tests: installs what is
# missing from Debian's archive, provides a private X display, and finds,
# drives and reads fogseek's window. It is no command of its own: source it
# from bash (source scripts/lib.sh). Run, it prints this and does nothing.
# shellcheck disable=SC2034  # its settings are read by the scripts that source it
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"
    case "${1:-}" in
        -h|--help) exit 0 ;;
        *) exit 2 ;;
    esac
fi

FOGSEEK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The packages every build needs; scripts add their own on top.
FOGSEEK_BUILD_PACKAGES="cmake g++ make freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libx11-dev"
FOGSEEK_DISPLAY_PACKAGES="xvfb xauth xdotool x11-utils"
# The three browser engines the page is tested in, their drivers, and the
# WebSocket that Firefox's own driver protocol runs over.
FOGSEEK_BROWSER_PACKAGES="chromium chromium-driver webkit2gtk-driver firefox-esr node-ws"

# fail MESSAGE...: ends the script with MESSAGE on stderr, named after it.
fail() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}

# usage_error USAGE: ends the script with its usage on stderr and status 2,
# the status of every usage error.
usage_error() {
    echo "usage: $*" >&2
    exit 2
}

# answer_help "$@": when the first argument asks for help, prints the
# calling script's opening comment (its usage and what it installs) and
# exits, so that --help never builds or runs anything.
answer_help() {
    case "${1:-}" in
        -h|--help) ;;
        *) return 0 ;;
    esac
    sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"
    exit 0
}

FOGSEEK_APT_LOCK_LIMIT_S=900

# ensure_packages PACKAGES...: installs those not yet installed, asking apt
# for its lists only when something is missing. Each argument holds one
# name or several, separated by spaces, as the lists above do
# ("$FOGSEEK_BUILD_PACKAGES"). Without root and without sudo it ends with
# one line that names what to install.
ensure_packages() {
    local missing=() list names p
    for list in "$@"; do
        read -r -a names <<<"$list"
        for p in "${names[@]}"; do
            dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
        done
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "$(basename "$0"): missing packages; as root, run:" \
                "apt-get update && apt-get install ${missing[*]}" >&2
            exit 1
        fi
        sudo="sudo"
    fi
    echo "Installing: ${missing[*]}"
    # Two scripts started together may both install: the second waits for
    # the first one's lock instead of failing at once.
    local wait=(-o "DPkg::Lock::Timeout=$FOGSEEK_APT_LOCK_LIMIT_S")
    $sudo apt-get "${wait[@]}" update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait[@]}" install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null
}

# How many compile jobs a build runs: the machine's cores, or FOGSEEK_JOBS
# when it is set (the machines are small and shared).
FOGSEEK_JOBS=${FOGSEEK_JOBS:-$(nproc)}

# build_preset PRESET DIR [TARGET...] [-- CMAKE_ARG...]: configures DIR as
# the CMake preset PRESET (CMakePresets.json) describes, with CMAKE_ARGs
# added (what only the running script knows, such as Debian's build flags),
# and builds TARGETs in it, or all of it when none is named, then reads the
# window's facts it wrote (load_facts). The web preset is configured through
# emcmake, which alone knows where Emscripten keeps its toolchain file.
# What CMake and the compiler say goes to DIR/build.log; its end is shown
# when the build fails.
build_preset() {
    local preset=$1 dir=$2 targets=() configure=() wrap=()
    shift 2
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        targets+=("$1")
        shift
    done
    [ $# -eq 0 ] || { shift; configure=("$@"); }
    [ ${#targets[@]} -eq 0 ] || targets=(--target "${targets[@]}" facts)
    [ "$preset" != web ] || wrap=(emcmake)
    mkdir -p "$dir"
    if ! (cd "$FOGSEEK_ROOT" && "${wrap[@]}" cmake --preset "$preset" -B "$dir" "${configure[@]}" &&
        cmake --build "$dir" -j "$FOGSEEK_JOBS" "${targets[@]}") >"$dir/build.log" 2>&1; then
        tail -n 40 "$dir/build.log" >&2
        fail "the $preset build in $dir failed (see $dir/build.log)"
    fi
    [ ! -f "$dir/facts.sh" ] || load_facts "$dir"
}

# load_facts BUILD: reads the facts about fogseek's window that the build
# in BUILD wrote from the program's own headers (see tests/tools/facts.cpp):
# FOGSEEK_TITLE, FOGSEEK_WINDOW_X, _Y, _WIDTH and _HEIGHT, FOGSEEK_CLEAR_RGB,
# FOGSEEK_MENU_LABELS, FOGSEEK_MENU_ENTRIES and, for each entry, its place
# from the top as FOGSEEK_MENU_ and its label in capitals ("Fog Of War":
# FOGSEEK_MENU_FOG_OF_WAR). The window is then found by the start of its
# title, which no other window shares (FOGSEEK_TITLE_PATTERN).
load_facts() {
    [ -f "$1/facts.sh" ] || fail "$1 holds no facts.sh; build its facts target"
    # shellcheck source=/dev/null  # written by the build
    source "$1/facts.sh"
    # shellcheck disable=SC2016  # the $ is one of the characters escaped
    FOGSEEK_TITLE_PATTERN="^$(printf '%s' "${FOGSEEK_TITLE:0:9}" | sed 's/[][\\.*^$(){}?+|]/\\&/g')"
}

# ensure_facts: the facts for a script that has no native build of its own
# (a cross build cannot write them), from the small build in build/tools.
ensure_facts() {
    build_preset tools "$FOGSEEK_ROOT/build/tools" facts
}

# fogseek_version: the version that names every package and download, as
# the CMake project states it, the one place it is written.
fogseek_version() {
    local version
    version=$(sed -n 's/^project(fogseek VERSION \([0-9][0-9.]*\)[ )].*/\1/p' "$FOGSEEK_ROOT/CMakeLists.txt")
    [ -n "$version" ] || { echo "$(basename "$0"): CMakeLists.txt states no project version" >&2; exit 1; }
    echo "$version"
}

# export_source_date_epoch: dates everything a build packs at the time of
# the commit it is built from, so that two builds of one commit give the same
# bytes. A SOURCE_DATE_EPOCH already set is kept. A copy without git history
# is dated by its CMakeLists.txt, which `git archive` dates at the commit.
export_source_date_epoch() {
    if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
        :
    elif [ -e "$FOGSEEK_ROOT/.git" ]; then
        SOURCE_DATE_EPOCH=$(git -C "$FOGSEEK_ROOT" log -1 --format=%ct)
    else
        SOURCE_DATE_EPOCH=$(stat -c %Y "$FOGSEEK_ROOT/CMakeLists.txt")
    fi
    export SOURCE_DATE_EPOCH
}

# reproducible_zip DIR ZIP: packs the files of DIR (ZIP an absolute path) so
# that the same files give the same bytes: entries in byte order of their
# names, dated SOURCE_DATE_EPOCH in UTC, plain permissions, and no owners or
# extra time stamps. DIR's own files get those dates and permissions.
reproducible_zip() {
    local dir=$1 zip=$2
    rm -f "$zip"
    chmod -R u=rwX,go=rX "$dir"
    [ -z "${SOURCE_DATE_EPOCH:-}" ] || find "$dir" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    (cd "$dir" && find . -type f | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$zip")
}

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
# One engine's run of the page's tests: two to four minutes here, more on a
# busy machine; a hung one ends at this.
FOGSEEK_PAGE_TEST_LIMIT_S=900

# at_exit [--loud] COMMAND: runs COMMAND (a string for eval) when the script
# ends, after those added later. A failing command here neither stops the
# others nor changes the script's exit status, so a cleanup cannot fail a
# run. What COMMAND prints is dropped unless it is added with --loud; it
# finds the status the script ends with in FOGSEEK_SCRIPT_STATUS.
# Scripts add their cleanups here: a `trap ... EXIT` of their own would
# drop the private X server's. Sourced a second time (tests/web/run.sh
# sources the end-to-end helpers, which source this file), the cleanups
# added so far are kept.
[ -v FOGSEEK_EXIT_ACTIONS ] || FOGSEEK_EXIT_ACTIONS=()
at_exit() {
    local mode=quiet
    [ "$1" != --loud ] || { mode=loud; shift; }
    FOGSEEK_EXIT_ACTIONS+=("$mode:$1")
    trap fogseek_run_exit_actions EXIT
    # An interrupted script still cleans up: the signal becomes an exit.
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
}
fogseek_run_exit_actions() {
    local status=$? i action
    set +e
    FOGSEEK_SCRIPT_STATUS=$status
    for ((i = ${#FOGSEEK_EXIT_ACTIONS[@]} - 1; i >= 0; i--)); do
        action=${FOGSEEK_EXIT_ACTIONS[i]}
        if [ "${action%%:*}" = loud ]; then
            eval "${action#*:}"
        else
            eval "${action#*:}" >/dev/null 2>&1
        fi
    done
    exit "$status"
}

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

# wait_exit PID SECONDS: waits at most SECONDS for process PID to end; then
# sets FOGSEEK_EXIT_STATUS to its exit status. Fails when it still runs.
wait_exit() {
    local deadline=$((SECONDS + $2))
    while kill -0 "$1" 2>/dev/null; do
        [ "$SECONDS" -le "$deadline" ] || return 1
        sleep "$FOGSEEK_POLL_S"
    done
    FOGSEEK_EXIT_STATUS=0
    wait "$1" || FOGSEEK_EXIT_STATUS=$?
}

# close_and_expect_success TOOLS WINDOW PID SECONDS: asks WINDOW to close the
# way a window manager does (with the close_window tool in TOOLS) and fails
# the script unless process PID then ends, within SECONDS, with status 0.
close_and_expect_success() {
    close_fogseek "$@" || fail "closing fogseek's window failed"
    [ "$FOGSEEK_EXIT_STATUS" -eq 0 ] || fail "the program ended with status $FOGSEEK_EXIT_STATUS when its window was closed"
}

# build_cross_gtest OUT TOOLCHAIN [CMAKE_ARGS...]: GoogleTest from the sources
# that libgtest-dev ships, built once with a cross toolchain, installed in
# OUT/gtest and kept there; its logs go to OUT.
build_cross_gtest() {
    local out=$1 toolchain=$2 prefix="$1/gtest"
    shift 2
    [ -f "$prefix/lib/libgtest.a" ] && return 0
    echo "== GoogleTest for $(basename "$toolchain" .cmake) (once; kept in $prefix)"
    if ! cmake -S /usr/src/googletest -B "$out/gtest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF "$@" \
        >"$out/gtest-configure.log" 2>&1; then
        fail "configuring GoogleTest failed (see $out/gtest-configure.log)"
    fi
    if ! cmake --build "$out/gtest-build" -j "$FOGSEEK_JOBS" >"$out/gtest-build.log" 2>&1; then
        fail "building GoogleTest failed (see $out/gtest-build.log)"
    fi
    cmake --install "$out/gtest-build" >/dev/null
}

# The real ImageMagick, even where another `convert` comes first on PATH.
imagemagick_convert() {
    /usr/bin/convert "$@"
}

# fogseek's right-button menu, which freeglut draws as a window of its own,
# with a bevel around entries of equal height; the window itself and the
# menu's entries are the program's facts (load_facts).
FOGSEEK_MENU_PATTERN='^freeglut menu$'
FOGSEEK_MENU_BEVEL=2
# How long an unhurried click holds the button down.
FOGSEEK_SLOW_CLICK_S=0.3
FOGSEEK_POLL_S=0.02

# find_window PID PATTERN SECONDS: prints the first mapped window whose name
# matches; fails when none appears in time or the process PID has ended.
find_window() {
    local pid=$1 pattern=$2 deadline=$((SECONDS + $3)) found
    while [ "$SECONDS" -le "$deadline" ] && kill -0 "$pid" 2>/dev/null; do
        found=$(x_call xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1) || true
        [ -n "$found" ] && { echo "$found"; return 0; }
        sleep "$FOGSEEK_POLL_S"
    done
    return 1
}

# The faked clock's library, which a program loads before its C library.
faketime_library() {
    local lib
    for lib in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
        [ -e "$lib" ] && { echo "$lib"; return 0; }
    done
    fail "libfaketime is not installed (package faketime)"
}

# start_fogseek [--at SECOND [--rate RATE]] [--in DIR] [--stderr FILE]
#   LIMIT OUTPUT COMMAND...: starts fogseek (COMMAND: the program, or a
# wrapper such as valgrind around it) in DIR, by default assets/, where it
# reads its pictures, with what it prints in OUTPUT (its stderr in FILE when
# given), and stops it by its process id when the script ends. With --at its
# clock starts at SECOND ("YYYY-MM-DD HH:MM:SS", UTC), which chooses the
# world, and runs at RATE times the real clock's speed. Sets FOGSEEK_PID, and
# FOGSEEK_WINDOW to its window, which must show within LIMIT seconds. Windows
# are found by title, so another fogseek already on the display fails the
# script.
start_fogseek() {
    local dir="$FOGSEEK_ROOT/assets" clock=() second="" rate="" stderr=""
    while [ $# -gt 0 ]; do
        case "$1" in
            --at) second=$2 ;;
            --rate) rate=" x$2" ;;
            --in) dir=$2 ;;
            --stderr) stderr=$2 ;;
            *) break ;;
        esac
        shift 2
    done
    local limit=$1 output=$2
    shift 2
    [ -n "$stderr" ] || stderr=$output
    if [ -n "$second" ]; then
        local library
        library=$(faketime_library) || exit 1
        clock=(TZ=UTC "FAKETIME=@$second$rate" "LD_PRELOAD=$library")
    fi
    # The X server may still show the window of a fogseek that has just
    # ended, for a moment.
    local deadline=$((SECONDS + FOGSEEK_GONE_LIMIT_S))
    while x_call xdotool search --name "$FOGSEEK_TITLE_PATTERN" >/dev/null 2>&1; do
        [ "$SECONDS" -le "$deadline" ] || fail "another fogseek window is open on $DISPLAY"
        sleep "$FOGSEEK_POLL_S"
    done
    if [ "$stderr" = "$output" ]; then
        (cd "$dir" && exec env "${clock[@]}" "$@") >"$output" 2>&1 &
    else
        (cd "$dir" && exec env "${clock[@]}" "$@") >"$output" 2>"$stderr" &
    fi
    FOGSEEK_PID=$!
    at_exit "kill $FOGSEEK_PID"
    if ! FOGSEEK_WINDOW=$(find_window "$FOGSEEK_PID" "$FOGSEEK_TITLE_PATTERN" "$limit"); then
        cat "$output" >&2
        [ "$stderr" = "$output" ] || cat "$stderr" >&2
        fail "fogseek opened no window within $limit s"
    fi
}

# close_fogseek TOOLS WINDOW PID SECONDS: asks WINDOW to close the way a
# window manager does (with the close_window tool in TOOLS) and waits at most
# SECONDS for process PID to end; its status is then in FOGSEEK_EXIT_STATUS.
# Says on stderr what went wrong when it fails.
close_fogseek() {
    x_call "$1/close_window" "$2" || { echo "could not ask window $2 to close" >&2; return 1; }
    wait_exit "$3" "$4" || { echo "the program still ran $4 s after its window was asked to close" >&2; return 1; }
}

# wait_unmapped WINDOW SECONDS
wait_unmapped() {
    local deadline=$((SECONDS + $2))
    while [ "$SECONDS" -le "$deadline" ]; do
        x_call xwininfo -id "$1" 2>/dev/null | grep -q 'IsUnMapped' && return 0
        sleep "$FOGSEEK_POLL_S"
    done
    return 1
}

# open_menu WINDOW X Y SECONDS [ACTION]: right-clicks WINDOW at X,Y (or only
# presses, with ACTION "mousedown") and waits at most SECONDS for the menu,
# whose top-left corner lands at the pointer. Sets MENU_WIN, MENU_X, MENU_Y,
# MENU_WIDTH and MENU_HEIGHT; says on stderr when no menu came. freeglut opens
# none for a press on the window's top row or left column: it hands that
# press to the mouse callback instead.
open_menu() {
    local deadline=$((SECONDS + $4)) WINDOW X Y WIDTH HEIGHT SCREEN
    x_call xdotool mousemove --window "$1" "$2" "$3" "${5:-click}" 3 || return 1
    MENU_WIN=""
    while [ -z "$MENU_WIN" ]; do
        [ "$SECONDS" -le "$deadline" ] || { echo "no menu opened within $4 s" >&2; return 1; }
        sleep "$FOGSEEK_POLL_S"
        MENU_WIN=$(x_call xdotool search --onlyvisible --name "$FOGSEEK_MENU_PATTERN" 2>/dev/null | head -n 1) || true
    done
    eval "$(x_call xdotool getwindowgeometry --shell "$MENU_WIN")"
    MENU_X=$X MENU_Y=$Y MENU_WIDTH=$WIDTH MENU_HEIGHT=$HEIGHT
}

# menu_entry_y ENTRY: MENU_ENTRY_Y becomes the middle of entry ENTRY (0 on
# top) of the menu open_menu found, in the menu window's coordinates.
menu_entry_y() {
    local h=$(((MENU_HEIGHT - 2 * FOGSEEK_MENU_BEVEL) / FOGSEEK_MENU_ENTRIES))
    MENU_ENTRY_Y=$((FOGSEEK_MENU_BEVEL + h * $1 + h / 2))
}

# The ways a person chooses an entry: a right click opens the menu and a quick
# or an unhurried left click on the entry chooses it, or the right button is
# held from the window onto the entry and released there.
FOGSEEK_MENU_WAYS=(click slow drag)

# choose_menu_entry WINDOW ENTRY SECONDS [WAY [X Y]]: chooses entry ENTRY (0
# on top) the way WAY (click when not given) with the menu opened at X,Y of
# WINDOW, by default a random point of its upper left quarter, where the whole
# menu fits. Waiting for the menu to appear and to go again proves that
# fogseek handled both; says on stderr which did not come.
choose_menu_entry() {
    local window=$1 entry=$2 seconds=$3 way=${4:-click} open=click choose
    local x=${5:-$((1 + RANDOM % (FOGSEEK_WINDOW_WIDTH / 2)))} y=${6:-$((1 + RANDOM % (FOGSEEK_WINDOW_HEIGHT / 2)))}
    case "$way" in
        click) choose=(click 1) ;;
        slow) choose=(mousedown 1 sleep "$FOGSEEK_SLOW_CLICK_S" mouseup 1) ;;
        drag) choose=(mouseup 3) open=mousedown ;;
        *) echo "choose_menu_entry: no way to choose called $way" >&2; return 2 ;;
    esac
    open_menu "$window" "$x" "$y" "$seconds" "$open" || return 1
    menu_entry_y "$entry"
    x_call xdotool mousemove --window "$MENU_WIN" $((MENU_WIDTH / 2)) "$MENU_ENTRY_Y" "${choose[@]}" || return 1
    wait_unmapped "$MENU_WIN" "$seconds" || { echo "the menu did not close within $seconds s" >&2; return 1; }
}

# in_browser_home COMMAND...: runs COMMAND with the home and cache folders
# that Chromium writes to inside build/, so that a test run leaves nothing
# in the user's home.
in_browser_home() {
    local home="$FOGSEEK_ROOT/build/browser-home"
    mkdir -p "$home"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" "$@"
}
