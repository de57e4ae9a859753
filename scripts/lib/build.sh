# Building: the CMake presets, the window's facts a build writes, and
# GoogleTest for a cross toolchain. Sourced by scripts/lib.sh.
# shellcheck shell=bash
# shellcheck disable=SC2034  # its settings are read by the scripts that source it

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
