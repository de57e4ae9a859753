# Shared by the project's scripts: installs what is missing from Debian's
# archive and provides an X display when there is none. Source it from bash.

FOGSEEK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The packages every build needs; scripts add their own on top.
FOGSEEK_BUILD_PACKAGES="cmake g++ make freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libx11-dev"
FOGSEEK_DISPLAY_PACKAGES="xvfb xauth xdotool x11-utils imagemagick"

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

# ensure_packages PACKAGE...: installs those not yet installed, asking apt
# for its lists only when something is missing. Without root and without
# sudo it ends with one line that names what to install.
ensure_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "$(basename "$0"): missing packages; as root, run: apt-get install ${missing[*]}" >&2
            exit 1
        fi
        sudo="sudo"
    fi
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# ensure_display: starts a private Xvfb and exports DISPLAY when none is set.
# The server is stopped when the calling script exits.
ensure_display() {
    [ -n "${DISPLAY:-}" ] && return 0
    local n
    for n in $(seq 90 140); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
    done
    # -noreset: by default the server resets when its last client leaves and
    # refuses connections meanwhile, which fails a program started just then.
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    FOGSEEK_XVFB_PID=$!
    trap 'kill "$FOGSEEK_XVFB_PID" 2>/dev/null' EXIT
    # The socket appears a moment before the server takes clients.
    local i
    for i in $(seq 1 200); do
        DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && break
        sleep 0.05
    done
    export DISPLAY=":$n"
}

# The real ImageMagick, even where another `convert` comes first on PATH.
imagemagick_convert() {
    /usr/bin/convert "$@"
}

# fogseek's one window is found by its title; freeglut's pop-up menu is a
# window of its own, drawn with a bevel around entries of equal height.
FOGSEEK_TITLE_PATTERN='^Zorbl lol'
FOGSEEK_WINDOW_WIDTH=800
FOGSEEK_WINDOW_HEIGHT=600
FOGSEEK_MENU_PATTERN='^freeglut menu$'
FOGSEEK_MENU_BEVEL=2
FOGSEEK_MENU_ENTRIES=3
FOGSEEK_POLL_S=0.02

# find_window PID PATTERN SECONDS: prints the first mapped window whose name
# matches; fails when none appears in time or the process PID has ended.
find_window() {
    local pid=$1 pattern=$2 deadline=$((SECONDS + $3)) found
    while [ "$SECONDS" -le "$deadline" ] && kill -0 "$pid" 2>/dev/null; do
        found=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1) || true
        [ -n "$found" ] && { echo "$found"; return 0; }
        sleep "$FOGSEEK_POLL_S"
    done
    return 1
}

# wait_unmapped WINDOW SECONDS
wait_unmapped() {
    local deadline=$((SECONDS + $2))
    while [ "$SECONDS" -le "$deadline" ]; do
        xwininfo -id "$1" 2>/dev/null | grep -q 'IsUnMapped' && return 0
        sleep "$FOGSEEK_POLL_S"
    done
    return 1
}

# choose_menu_entry PID WINDOW ENTRY SECONDS: opens the menu at a random point
# of the window's upper left quarter, where the whole menu fits, and clicks
# entry ENTRY (0 on top). Waiting for the menu to appear and to go again
# proves that fogseek handled both clicks; says on stderr which did not come.
choose_menu_entry() {
    local pid=$1 window=$2 entry=$3 seconds=$4 menu X Y WIDTH HEIGHT SCREEN WINDOW entry_height
    # freeglut opens no menu for a press on the window's top row or left
    # column: it hands that press to the mouse callback instead.
    xdotool mousemove --window "$window" $((1 + RANDOM % (FOGSEEK_WINDOW_WIDTH / 2))) \
        $((1 + RANDOM % (FOGSEEK_WINDOW_HEIGHT / 2))) mousedown 3 mouseup 3
    menu=$(find_window "$pid" "$FOGSEEK_MENU_PATTERN" "$seconds") || { echo "the menu did not open" >&2; return 1; }
    eval "$(xdotool getwindowgeometry --shell "$menu")"
    entry_height=$(((HEIGHT - 2 * FOGSEEK_MENU_BEVEL) / FOGSEEK_MENU_ENTRIES))
    xdotool mousemove $((X + WIDTH / 2)) $((Y + FOGSEEK_MENU_BEVEL + entry_height * entry + entry_height / 2)) \
        mousedown 1 mouseup 1
    wait_unmapped "$menu" "$seconds" || { echo "the menu did not close" >&2; return 1; }
}
