#!/bin/sh
# The layout holds: no include in the source tree runs back up (scripts/include-arrows.sh --check),
# and the check itself catches the arrows it is there for, shown on a small tree of rooms.
# Usage: include_arrows_test.sh SOURCE_DIR
set -u
source_dir=$1
failures=0

if ! report=$(bash "$source_dir/scripts/include-arrows.sh" --check); then
    echo "FAIL the source tree has include arrows running back up:"
    echo "$report"
    failures=$((failures + 1))
fi

# A tree of four rooms: kit at the bottom, a rules room over it, a screen room over both, app on top.
work=$(mktemp -d "${TMPDIR:-/tmp}/plektora-include-arrows-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/kit" "$work/menus" "$work/app" "$work/tests/app"
cp "$source_dir/scripts/include-arrows.sh" "$work/scripts/"
printf 'add_library(kit STATIC kit.cpp)\n' > "$work/kit/CMakeLists.txt"
printf 'add_library(menus_rules STATIC rules.cpp)\ntarget_link_libraries(menus_rules PUBLIC kit)\n' > "$work/menus/CMakeLists.txt"
printf 'add_library(menus STATIC screen.cpp)\ntarget_link_libraries(menus PUBLIC menus_rules kit)\n' >> "$work/menus/CMakeLists.txt"
printf 'add_library(app STATIC game.cpp)\ntarget_link_libraries(app PUBLIC menus kit)\n' > "$work/app/CMakeLists.txt"
touch "$work/kit/kit.cpp" "$work/kit/kit.h" "$work/app/records.h" "$work/app/game.h"
printf '#include "kit/kit.h"\n' > "$work/menus/rules.cpp"
printf '#include "menus/rules.h"\n#include "kit/kit.h"\n' > "$work/menus/screen.cpp"
touch "$work/menus/rules.h" "$work/menus/screen.h"
printf '#include "app/game.h"\n#include "app/records.h"\n#include "menus/screen.h"\n' > "$work/app/game.cpp"
printf '#include "app/game.h"\n' > "$work/tests/app/game_test.cpp"

expect() {   # name expected-exit expected-line-or-empty
    output=$(bash "$work/scripts/include-arrows.sh" --check)
    status=$?
    if [ "$status" -ne "$2" ] || { [ -n "$3" ] && ! printf '%s\n' "$output" | grep -qF "$3"; }; then
        echo "FAIL $1 (exit $status, expected $2 and \"$3\")"
        echo "$output"
        failures=$((failures + 1))
    fi
}

expect "downward arrows, tests including app" 0 "running back up: 0"
printf '#include "app/records.h"\n' >> "$work/menus/screen.cpp"
expect "a screen including app" 1 "back up: menus -> app (1; menus/screen.cpp includes app/records.h)"
printf '#include "kit/kit.h"\n' > "$work/menus/screen.cpp"
printf '#include "menus/screen.h"\n' >> "$work/menus/rules.cpp"
expect "a rules room including a screen it does not link" 1 "back up: menus_rules -> menus (1; menus/rules.cpp includes menus/screen.h)"

[ "$failures" -eq 0 ] && echo "include arrows: all checks passed"
[ "$failures" -eq 0 ]
