# Shared by the project's scripts: installs what is missing from Debian's
# archive and provides an X display when there is none. Source it from bash.

FOGSEEK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The packages every build needs; scripts add their own on top.
FOGSEEK_BUILD_PACKAGES="cmake g++ make freeglut3-dev libglu1-mesa-dev libgl1-mesa-dev libx11-dev"
FOGSEEK_DISPLAY_PACKAGES="xvfb xauth xdotool x11-utils imagemagick"

# ensure_packages PACKAGE...: installs those not yet installed, asking apt
# for its lists only when something is missing.
ensure_packages() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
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
