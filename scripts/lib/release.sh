# What every download shares: the version that names it, the commit's date
# that dates it, and a zip that the same files always make the same. Sourced
# by scripts/lib.sh.
# shellcheck shell=bash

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
