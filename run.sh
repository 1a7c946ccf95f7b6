#!/usr/bin/env bash
# Installs what is missing, builds the game and its content generator (not the tests: ./test.sh
# builds those), lays out the program folder and starts the game.
#   ./run.sh [--dir DIR] [--no-start]
#   ./run.sh --install               builds, then installs the game for this user as a desktop program
#   ./run.sh --uninstall [--purge]   removes that again (--purge: the player's conf/ and data/ too)
set -euo pipefail
cd "$(dirname "$0")"
usage() {
  echo "usage: ./run.sh [--dir DIR] [--no-start] | --install | --uninstall [--purge]" >&2
  exit 2
}
dir=./game
dir_given=0
start=1
action=play
purge=0
while [ $# -gt 0 ]; do
  case "$1" in
    --dir) dir=${2:?--dir needs a folder}; dir_given=1; shift 2 ;;
    --no-start) start=0; shift ;;
    --install) action=install; shift ;;
    --uninstall) action=uninstall; shift ;;
    --purge) purge=1; shift ;;
    *) usage ;;
  esac
done
[ "$purge" -eq 0 ] || [ "$action" = uninstall ] || usage
[ "$dir_given" -eq 0 ] || [ "$action" = play ] || usage
if [ "$action" = uninstall ]; then
  if [ "$purge" -eq 1 ]; then exec scripts/install-user.sh --uninstall --purge; fi
  exec scripts/install-user.sh --uninstall
fi
scripts/install-deps.sh
scripts/build.sh build PlektoraVX plektora-gen
scripts/make-content.sh build
if [ "$action" = install ]; then
  exec scripts/install-user.sh build
fi
scripts/layout.sh build "$dir"
if [ "$start" -eq 1 ]; then
  cd "$dir"
  exec ./PlektoraVX
fi
echo "Program folder ready: $dir"
