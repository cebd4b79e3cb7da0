#!/usr/bin/env bash
# Installs what is needed, builds everything, and runs every test through ctest, one at a time (the sound
# tests play in real time and must not compete for the two cores). Exits non-zero when anything fails.
# The build is configured exactly as by scripts/run.sh; the package test, which installs and removes the
# Debian package, runs only where LUMORA_TEST_PACKAGE=1 says so (here: yes).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
cd build
LUMORA_TEST_PACKAGE=${LUMORA_TEST_PACKAGE:-1} ctest --output-on-failure --timeout 900 "$@"
