#!/usr/bin/env bash
# Shared by the project's scripts and end-to-end tests, each concern in a
# file of its own under scripts/lib/: core.sh (failing, --help, Debian's
# packages, cleanups at exit), limits.sh (every wait's
# limit), build.sh (the CMake presets and the facts a build writes),
# display.sh (the private X display and captures), window.sh (starting,
# driving and closing fogseek's window) and release.sh (versions, dates
# and zips of the downloads). It is no command of its own: source it from
# bash (source scripts/lib.sh), which sources them all. Run, it prints this
# and does nothing.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"
    case "${1:-}" in
        -h|--help) exit 0 ;;
        *) exit 2 ;;
    esac
fi

FOGSEEK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/lib/core.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/limits.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/build.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/display.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/window.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib/release.sh"
