#!/usr/bin/env bash
# Lays out the program folder: the program, the game's own images, sounds and fonts (refreshed),
# and the demo songs (added, never overwriting anything under data/ or conf/).
# Usage: scripts/layout.sh BUILD_DIR PROGRAM_DIR
set -euo pipefail
build=$1
dir=$2
content="$build/content"
mkdir -p "$dir"/{img,sound,KD,data,conf,temp}
install -m 755 "$build/app/PlektoraVX" "$dir/PlektoraVX"
for sub in img sound KD; do
  if [ -d "$content/$sub" ]; then cp -r "$content/$sub/." "$dir/$sub/"; fi
done
[ -f "$content/KD.gvp" ] && cp "$content/KD.gvp" "$dir/KD.gvp"
if [ -d "$content/data" ]; then cp -rn "$content/data/." "$dir/data/"; fi
exit 0
