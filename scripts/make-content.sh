#!/usr/bin/env bash
# Runs the content generator into BUILD/content when its outputs are missing or older than the
# generator. Usage: scripts/make-content.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
gen="$build/gen/plektora-gen"
out="$build/content"
stamp="$out/.generated"
if [ ! -x "$gen" ]; then
  echo "make-content: $gen is not built" >&2
  exit 1
fi
if [ -f "$stamp" ] && [ "$stamp" -nt "$gen" ]; then
  exit 0
fi
rm -rf "$out.new"
mkdir -p "$out.new"
echo "Generating the game's images, sounds and demo songs..."
"$gen" --out "$out.new"
rm -rf "$out"
mv "$out.new" "$out"
touch "$stamp"
