#!/usr/bin/env bash
# Installs what is missing, builds everything (the game, the generator, every test and benchmark),
# generates the game's content and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh build
scripts/make-content.sh build
# A test that hangs fails after 5 minutes (tests that need longer say so themselves) instead of
# holding the run for CTest's default 25.
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300
