#!/usr/bin/env bash
# Makes the key pair that signs update archives (Ed25519, with openssl).
# Usage: scripts/make-update-key.sh [KEYFILE]   (default update-key.pem)
# Writes the secret key to KEYFILE (readable by you only; keep it out of the repository and off the
# update server) and prints the line to put into each player's conf/update.conf:
#   PublicKey=<64 hex digits>
set -euo pipefail
key=${1:-update-key.pem}
if [ -e "$key" ]; then
  echo "make-update-key: $key exists; not overwriting a signing key" >&2
  exit 1
fi
umask 077
openssl genpkey -algorithm ed25519 -out "$key"
# The public key is the last 32 bytes of its DER form.
public=$(openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | od -An -tx1 -v | tr -d ' \n')
if [ ${#public} -ne 64 ]; then
  echo "make-update-key: could not read the public key" >&2
  exit 1
fi
echo "PublicKey=$public"
