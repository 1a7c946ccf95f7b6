#!/usr/bin/env bash
# Lays out the program folder: the program, the game's own images, sounds and fonts (refreshed),
# and the demo songs (added, never overwriting anything under data/ or conf/).
# Usage: scripts/layout.sh BUILD_DIR PROGRAM_DIR [--keep-player-folders]
# With --keep-player-folders a data/ or conf/ that exists is left exactly as it is (no demo song or
# key file added); one that is missing is made as for a new program folder.
set -euo pipefail
build=$1
dir=$2
keep_player_folders=0
[ "${3:-}" = --keep-player-folders ] && keep_player_folders=1
new_data=1
new_conf=1
if [ "$keep_player_folders" -eq 1 ]; then
  [ -e "$dir/data" ] && new_data=0
  [ -e "$dir/conf" ] && new_conf=0
fi
content="$build/content"
mkdir -p "$dir"/{img,sound,KD,data,conf,temp}
install -m 755 "$build/app/PlektoraVX" "$dir/PlektoraVX"
for sub in img sound KD; do
  if [ -d "$content/$sub" ]; then cp -r "$content/$sub/." "$dir/$sub/"; fi
done
[ -f "$content/KD.gvp" ] && cp "$content/KD.gvp" "$dir/KD.gvp"
# The translations (msgfmt's catalogues from po/), refreshed with the program.
if [ -d "$build/locale" ]; then
  rm -rf "$dir/locale"
  cp -r "$build/locale" "$dir/locale"
fi
if [ "$new_data" -eq 1 ] && [ -d "$content/data" ]; then cp -rn "$content/data/." "$dir/data/"; fi
# A first-time player gets keyboard bindings to start with (never over the player's own file). The
# menus read bound keys through their functions too, so none of these is a key a menu answers
# (arrows, Enter, Esc, Shift, B, Y, P, 1, 2, and G, R, F of the classic select and the delay
# calibration): R G B Y P on H J K L ;, pick up X and down C, wailing Space, START Q, SELECT W.
# The lines are indexes into the keyboard key table, then the kinds.
if [ "$new_conf" -eq 1 ] && [ ! -e "$dir/conf/key.conf" ]; then
  printf '%s\r\n' 71 73 74 75 27 87 66 80 86 8 2 2 2 2 2 2 2 2 2 2 > "$dir/conf/key.conf"
fi
exit 0
