#!/usr/bin/env bash
# What ./run.sh and ./test.sh build: run.sh (and run.sh --install) only the program and the content
# generator, test.sh everything. The scripts run in a copy of the repository's scripts with cmake
# and ctest replaced by stand-ins that note their arguments, and the steps around the build
# (packages, content, layout, install) by stand-ins that do nothing.
# Usage: run_targets_test.sh SOURCE_DIR BUILD_DIR WORK_PARENT
set -uo pipefail
source_dir=$1
build=$2
work_parent=$3
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

mkdir -p "$work_parent"
work=$(mktemp -d "$work_parent/run-targets-test.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir -p "$tree/scripts" "$work/bin"
cp "$source_dir/run.sh" "$source_dir/test.sh" "$tree/"
cp "$source_dir/scripts/build.sh" "$tree/scripts/"
for step in install-deps.sh make-content.sh layout.sh install-user.sh; do
  printf '#!/bin/sh\nexit 0\n' > "$tree/scripts/$step"
  chmod 755 "$tree/scripts/$step"
done
for tool in cmake ctest; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/calls.txt"\nexit 0\n' "$tool" "$work" > "$work/bin/$tool"
  chmod 755 "$work/bin/$tool"
done

# The build line a script ran: "cmake --build build -jN [--target ...]".
build_line() {
  rm -f "$work/calls.txt"
  (cd "$tree" && PATH="$work/bin:$PATH" "$@") > "$work/out.txt" 2>&1 || fail "$* failed: $(cat "$work/out.txt")"
  grep '^cmake --build ' "$work/calls.txt" 2>/dev/null
}

for run in "./run.sh --no-start" "./run.sh --install"; do
  # shellcheck disable=SC2086
  line=$(build_line $run)
  [ "$(printf '%s\n' "$line" | wc -l)" -eq 1 ] || fail "$run built more than once: $line"
  targets=${line#*--target }
  [ "$targets" != "$line" ] || fail "$run built every target: $line"
  [ "$(printf '%s\n' $targets | sort | tr '\n' ' ')" = "PlektoraVX plektora-gen " ] ||
    fail "$run built $targets, not the program and the generator only"
done

line=$(build_line ./test.sh)
case "$line" in
  *--target*) fail "./test.sh did not build everything: $line" ;;
  "cmake --build build "*) ;;
  *) fail "./test.sh built nothing: $line" ;;
esac
grep -q '^ctest ' "$work/calls.txt" || fail "./test.sh ran no tests"

# The two names are targets of the real build.
"$(command -v cmake)" --build "$build" --target help > "$work/help.txt" 2>&1 || fail "cannot list the build's targets"
for target in PlektoraVX plektora-gen; do
  # "... NAME" from Makefiles, "NAME: phony" from Ninja.
  grep -qE "^(\.\.\. $target( |$)|$target: )" "$work/help.txt" || fail "the build has no target $target"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "run_targets: all checks passed"
