#!/usr/bin/env bash
# Installs what is missing, builds, lays out the program folder and starts the game.
#   ./run.sh [--dir DIR] [--no-start]
set -euo pipefail
cd "$(dirname "$0")"
dir=./game
start=1
while [ $# -gt 0 ]; do
  case "$1" in
    --dir) dir=${2:?--dir needs a folder}; shift 2 ;;
    --no-start) start=0; shift ;;
    *) echo "usage: ./run.sh [--dir DIR] [--no-start]" >&2; exit 2 ;;
  esac
done
scripts/install-deps.sh
scripts/build.sh build
scripts/make-content.sh build
scripts/layout.sh build "$dir"
if [ "$start" -eq 1 ]; then
  cd "$dir"
  exec ./PlektoraVX
fi
echo "Program folder ready: $dir"
