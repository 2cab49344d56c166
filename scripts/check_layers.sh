#!/usr/bin/env bash
# Fails, naming each file:line, on an include against the layers: a game folder including a folder it
# may not use, the platform including game code, a game folder including the platform's internals
# (platform/internal/, platform/backend/), or SDL, curl or OpenSSL headers outside their places.
# tests/, bench/ and tools/ are not checked.
#
#   bash scripts/check_layers.sh [SOURCE_DIR]     (default: this source tree)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}

# The arrows: what each folder may include besides its own files. root/ is the composition root, and
# app/main.cpp counts as part of it.
declare -A MAY_INCLUDE=(
    [platform]=""
    [toolkit]="platform"
    [app]="toolkit platform"
    [lib_ads]="app toolkit platform"
    [minigames]="lib_ads app toolkit platform"
    [publisher]="lib_ads app toolkit platform"
    [workshop]="step_helpers minigames publisher lib_ads app toolkit platform"
    [step_helpers]="workshop minigames publisher lib_ads app toolkit platform"
    [root]="workshop step_helpers minigames publisher lib_ads app toolkit platform"
)

# The layer a file (relative to the source tree) belongs to.
layer_of() {
    if [ "$1" = app/main.cpp ]; then echo root; else echo "${1%%/*}"; fi
}

# Sets `problem` to what is wrong with one include of one file, or to nothing.
check_include() {
    local file=$1 layer=$2 header=$3
    local folder=${header%%/*}
    problem=
    if [ "$layer" != platform ]; then
        case $header in
            platform/internal/* | platform/backend/*)
                problem="the game may not include the platform's internals" ;;
            SDL* | curl/* | openssl/*)
                problem="SDL, curl and OpenSSL belong to the platform" ;;
        esac
    elif [[ $file != platform/backend/* && $header == SDL* ]]; then
        problem="SDL belongs in platform/backend/"
    fi
    if [ -z "$problem" ] && [ "$folder" != "$header" ] && [ "$folder" != "$layer" ] &&
        [ -v "MAY_INCLUDE[$folder]" ] && [[ " ${MAY_INCLUDE[$layer]} " != *" $folder "* ]]; then
        problem="$layer may not include $folder/"
    fi
}

status=0
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"][^>"]+[>"])'
while IFS= read -r file; do
    layer=$(layer_of "$file")
    line_number=0
    while IFS= read -r line || [ -n "$line" ]; do
        line_number=$((line_number + 1))
        [[ $line =~ $include ]] || continue
        written=${BASH_REMATCH[1]}
        check_include "$file" "$layer" "${written:1:-1}"
        if [ -n "$problem" ]; then
            echo "$file:$line_number: $problem: $written"
            status=1
        fi
    done <"$root/$file"
done < <(cd "$root" && for folder in "${!MAY_INCLUDE[@]}"; do
    if [ -d "$folder" ]; then find "$folder" -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \); fi
done | LC_ALL=C sort)
exit $status
