#!/usr/bin/env bash
# scripts/install-user.sh end to end in a temporary home: what an install puts where, the desktop
# entry and metainfo through their validators, the icons' sizes, the launcher starting the game
# headless, a reinstall and an uninstall keeping the player's files, and --purge.
# Usage: install_user_test.sh SOURCE_DIR BUILD_DIR WORK_PARENT
set -uo pipefail
source_dir=$1
build=$2
work_parent=$3
script=$source_dir/scripts/install-user.sh
id=io.github.plektoravx.PlektoraVX
failures=0

fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
expect_file() { [ -f "$1" ] || fail "missing file $1"; }
expect_gone() { [ ! -e "$1" ] || fail "still there: $1"; }

mkdir -p "$work_parent"
work=$(mktemp -d "$work_parent/install-test.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
# Characters a path may hold that a shell or a desktop entry would read as syntax.
export HOME="$work/home o'k \$x %u"
export XDG_DATA_HOME="$HOME/shared data"
export TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR"
prog=$XDG_DATA_HOME/PlektoraVX
launcher=$HOME/.local/bin/plektoravx
desktop=$XDG_DATA_HOME/applications/$id.desktop
metainfo=$XDG_DATA_HOME/metainfo/$id.metainfo.xml

# --- First install --------------------------------------------------------------------------------
if ! "$script" "$build" > "$work/install.txt" 2>&1; then
  cat "$work/install.txt"
  echo "FAIL the install failed"
  exit 1
fi
[ -x "$prog/PlektoraVX" ] || fail "no program in $prog"
for f in KD.gvp conf/key.conf img/nowloading.png; do expect_file "$prog/$f"; done
for d in sound KD temp; do [ -d "$prog/$d" ] || fail "no $d/ in the program folder"; done
demo_songs=$(find "$prog/data" -name conf.txt | wc -l)
[ "$demo_songs" -gt 0 ] || fail "a first install has no demo songs"
[ -x "$launcher" ] || fail "no launcher $launcher"
expect_file "$desktop"
expect_file "$metainfo"

# --- The entry and the metainfo through their validators ----------------------------------------
if ! out=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$out" ]; then
  fail "desktop-file-validate: $out"
fi
if ! out=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
  fail "appstreamcli validate: $out"
fi
# The entry starts the launcher by its full path: quoted, with " \` \$ \\ escaped and % doubled,
# and every backslash doubled again as the value is a string.
expected_exec="Exec=\"$HOME/.local/bin/plektoravx\""
expected_exec=${expected_exec//\$x/\\\\\$x}
expected_exec=${expected_exec//%u/%%u}
grep -qxF "$expected_exec" "$desktop" || fail "Exec line: $(grep ^Exec= "$desktop") expected $expected_exec"
grep -qxF "TryExec=$launcher" "$desktop" || fail "TryExec line: $(grep ^TryExec= "$desktop")"
grep -qxF "Icon=$id" "$desktop" || fail "the entry does not name the icon $id"
# The release the metainfo names is the program's version.
version=$(sed -n 's/.*kProgramVersion = "\(.*\)";.*/\1/p' "$source_dir/update/update_rules.h")
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"

# --- Icons: PNG files of their folder's size -----------------------------------------------------
for size in 48 64 128 256 512; do
  icon=$XDG_DATA_HOME/icons/hicolor/${size}x${size}/apps/$id.png
  if [ ! -f "$icon" ]; then fail "no icon $icon"; continue; fi
  signature=$(od -An -tx1 -N8 "$icon" | tr -d ' \n')
  [ "$signature" = 89504e470d0a1a0a ] || fail "$icon is not a PNG"
  read -r w0 w1 w2 w3 h0 h1 h2 h3 < <(od -An -tu1 -j16 -N8 "$icon")
  width=$(((w0 << 24) | (w1 << 16) | (w2 << 8) | w3))
  height=$(((h0 << 24) | (h1 << 16) | (h2 << 8) | h3))
  [ "$width" -eq "$size" ] && [ "$height" -eq "$size" ] || fail "$icon is ${width}x${height}"
done

# --- The launcher starts the game in its folder, arguments passed whole ---------------------------
capture="$work/cap dir 'x' \$y"
(cd "$work" && timeout 120 "$launcher" --headless --max-frames 90 --capture "$capture" --capture-frames 80) \
  > "$work/game.txt" 2>&1
status=$?
[ "$status" -eq 0 ] || fail "the launcher's headless run exited $status: $(cat "$work/game.txt")"
expect_file "$capture/frame-000080.png"
# The same frame as the game run straight in that folder: the title, drawn by the same program.
"$build/app/PlektoraVX" --root "$prog" --headless --max-frames 90 --capture "$work/direct" --capture-frames 80 \
  > /dev/null 2>&1 || fail "the direct headless run failed"
cmp -s "$capture/frame-000080.png" "$work/direct/frame-000080.png" ||
  fail "the launcher's run drew another frame 80 than the game run in its folder"
# The game writes conf/set.conf at every start, in the folder it runs in.
expect_file "$prog/conf/set.conf"
ls "$work"/*.conf > /dev/null 2>&1 && fail "the game wrote settings where the launcher was started"

# --- A reinstall refreshes the program and leaves the player's folders as they are -----------------
printf 'player\r\n' > "$prog/conf/key.conf"
mkdir -p "$prog/data/Mine/My Song" "$prog/output_img"
printf 'TITLE=mine\r\n' > "$prog/data/Mine/My Song/conf.txt"
first_category=$(find "$prog/data" -mindepth 1 -maxdepth 1 -type d ! -name Mine | sort | head -1)
rm -rf "$first_category"
conf_before=$(cd "$prog/conf" && ls -l --time-style=+%s.%N && md5sum -- *)
data_before=$(cd "$prog/data" && find . -printf '%p %s %T@\n' | sort)
echo broken > "$prog/PlektoraVX"
rm "$prog/img/nowloading.png"
touch "$prog/output_img/sheet.png" "$prog/PlektoraVX.old"
mkdir -p "$prog/temp" && touch "$prog/temp/plektora.zip"
# Desktop cache tools that fail do not fail the installation.
mkdir -p "$work/failing-tools"
for tool in update-desktop-database gtk-update-icon-cache; do
  printf '#!/bin/sh\necho "$0 ran" >> "%s/tools-ran.txt"\nexit 1\n' "$work" > "$work/failing-tools/$tool"
  chmod 755 "$work/failing-tools/$tool"
done
touch "$XDG_DATA_HOME/icons/hicolor/icon-theme.cache"
PATH="$work/failing-tools:$PATH" "$script" "$build" > "$work/install2.txt" 2>&1 ||
  fail "the reinstall failed: $(cat "$work/install2.txt")"
[ "$(wc -l < "$work/tools-ran.txt")" -eq 2 ] || fail "the desktop cache tools did not both run"
cmp -s "$build/app/PlektoraVX" "$prog/PlektoraVX" || fail "the reinstall did not refresh the program"
expect_file "$prog/img/nowloading.png"
[ "$(cd "$prog/conf" && ls -l --time-style=+%s.%N && md5sum -- *)" = "$conf_before" ] ||
  fail "the reinstall changed conf/"
[ "$(cd "$prog/data" && find . -printf '%p %s %T@\n' | sort)" = "$data_before" ] ||
  fail "the reinstall changed data/ (a removed demo song came back?)"

# --- Uninstall keeps conf/, data/ and the exports, removes the rest ---------------------------------
"$script" --uninstall > "$work/uninstall.txt" 2>&1 || fail "the uninstall failed: $(cat "$work/uninstall.txt")"
for f in "$launcher" "$desktop" "$metainfo"; do expect_gone "$f"; done
for size in 48 64 128 256 512; do expect_gone "$XDG_DATA_HOME/icons/hicolor/${size}x${size}/apps/$id.png"; done
left=$(cd "$prog" && ls -A | tr '\n' ' ')
[ "$left" = "conf data output_img " ] || fail "after the uninstall the program folder holds: $left"
[ "$(cd "$prog/conf" && ls -l --time-style=+%s.%N && md5sum -- *)" = "$conf_before" ] ||
  fail "the uninstall changed conf/"
expect_file "$prog/data/Mine/My Song/conf.txt"

# An install over the kept folders gives the player's own settings back.
"$script" "$build" > /dev/null 2>&1 || fail "the install over kept folders failed"
[ "$(cat "$prog/conf/key.conf")" = "$(printf 'player\r')" ] || fail "key.conf was replaced"

# --- --purge removes the player's folders too; a launcher that is not ours stays ------------------
printf '#!/bin/sh\necho mine\n' > "$launcher"
"$script" --uninstall --purge > /dev/null 2>&1 || fail "the uninstall --purge failed"
expect_gone "$prog"
expect_file "$launcher"
rm -f "$launcher"

# --- Without (or with a relative) XDG_DATA_HOME the data home is ~/.local/share -------------------
(cd "$work" && XDG_DATA_HOME=relative "$script" "$build") > /dev/null 2>&1 ||
  fail "the install with a relative XDG_DATA_HOME failed"
[ -x "$HOME/.local/share/PlektoraVX/PlektoraVX" ] || fail "no program under ~/.local/share"
expect_file "$HOME/.local/share/applications/$id.desktop"
[ -e "$work/relative" ] && fail "a relative XDG_DATA_HOME was used"
env -u XDG_DATA_HOME "$script" --uninstall --purge > /dev/null 2>&1 || fail "the uninstall without XDG_DATA_HOME failed"
expect_gone "$HOME/.local/share/PlektoraVX"
expect_gone "$HOME/.local/share/applications/$id.desktop"

# --- A launcher of the player's is neither replaced by an install nor removed by an uninstall ---------
printf '#!/bin/sh\necho mine\n' > "$work/mine.sh"
for kind in file link; do
  mkdir -p "$HOME/.local/bin"
  rm -f "$launcher"
  if [ "$kind" = file ]; then cp "$work/mine.sh" "$launcher"; else ln -s "$work/mine.sh" "$launcher"; fi
  before=$(ls -l "$launcher" "$work/mine.sh" && cat "$launcher")
  "$script" "$build" > "$work/refused.txt" 2>&1
  status=$?
  [ "$status" -eq 1 ] || fail "an install over the player's launcher ($kind) exited $status"
  grep -qF "$launcher exists and is not the launcher of PlektoraVX" "$work/refused.txt" ||
    fail "no message for the player's launcher ($kind): $(cat "$work/refused.txt")"
  [ "$(ls -l "$launcher" "$work/mine.sh" && cat "$launcher")" = "$before" ] ||
    fail "the install replaced the player's launcher ($kind)"
  expect_gone "$prog"
  expect_gone "$desktop"
  "$script" --uninstall > /dev/null 2>&1 || fail "the uninstall beside the player's launcher ($kind) failed"
  [ "$(ls -l "$launcher" "$work/mine.sh" && cat "$launcher")" = "$before" ] ||
    fail "the uninstall removed the player's launcher ($kind)"
done
rm -f "$launcher"

# --- Wrong use --------------------------------------------------------------------------------------
"$script" > /dev/null 2>&1; [ $? -eq 2 ] || fail "no arguments is not a usage error"
"$script" --uninstall --all > /dev/null 2>&1; [ $? -eq 2 ] || fail "an unknown uninstall option is not a usage error"
"$script" "$work/no build" > /dev/null 2>&1 && fail "an install from a folder without a build succeeded"

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "install_user: all checks passed"
