#!/usr/bin/env bash
# Builds a signed update archive from a built program folder.
# Usage: scripts/make-update.sh VERSION KEYFILE [PROGRAM_DIR] [OUT_DIR]
#   VERSION      the new version, e.g. 1.3.2: numbers joined by dots, greater than the players'
#                version (the game installs only a greater one)
#   KEYFILE      the secret key made by scripts/make-update-key.sh
#   PROGRAM_DIR  the laid-out program folder (default ./game, as ./run.sh lays it out)
#   OUT_DIR      where the archive goes (default the current folder)
# Writes OUT_DIR/PlektoraVX_x_y_z.zip, whose one top folder PlektoraVX_x_y_z/ holds the program's
# own files as scripts/layout.sh puts them there (PlektoraVX, img/, sound/, KD/, KD.gvp, locale/) with empty
# data/ and conf/ (the game removes them before installing) and nothing else of the folder: not
# the maintainer's songs, settings, chart exports (output_img/, delay_output_img/) or temp/, which
# an update would write over the players' own. Beside it OUT_DIR/PlektoraVX_x_y_z.zip.sig, the
# 64-byte Ed25519 signature of the whole archive. Put both beside ver.txt under /kvt/sim/ on the update server,
# then write VERSION (without a line end) into ver.txt.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 VERSION KEYFILE [PROGRAM_DIR] [OUT_DIR]" >&2
  exit 2
fi
version=$1
key=$2
program=${3:-game}
out=${4:-.}
if ! [[ $version =~ ^[0-9]+(\.[0-9]+)*$ ]] || [ ${#version} -gt 19 ]; then
  echo "make-update: the version is numbers joined by dots, e.g. 1.3.2 (at most 19 characters)" >&2
  exit 2
fi
[ -f "$program/PlektoraVX" ] || { echo "make-update: $program/PlektoraVX not found" >&2; exit 1; }
[ -f "$key" ] || { echo "make-update: key $key not found" >&2; exit 1; }

stem="PlektoraVX_${version//./_}"
out=$(cd "$out" && pwd)
zip_path="$out/$stem.zip"
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT

mkdir -p "$staging/$stem/data" "$staging/$stem/conf"
# The program's own files only; keep this list as scripts/layout.sh lays the folder out.
for name in PlektoraVX img sound KD KD.gvp locale; do
  [ -e "$program/$name" ] || continue
  # -L: the release carries files, never links.
  cp -RL "$program/$name" "$staging/$stem/"
done
chmod 755 "$staging/$stem/PlektoraVX"
# Names that begin with "." would stop the installation; a release carries none.
find "$staging/$stem" -name '.*' -prune -exec rm -rf {} +

rm -f "$zip_path" "$zip_path.sig"
(cd "$staging" && zip -q -r -X "$zip_path" "$stem")
openssl pkeyutl -sign -rawin -inkey "$key" -in "$zip_path" -out "$zip_path.sig"
if [ "$(wc -c < "$zip_path.sig")" -ne 64 ]; then
  echo "make-update: the signature is not 64 bytes" >&2
  exit 1
fi
echo "$zip_path"
echo "$zip_path.sig"
