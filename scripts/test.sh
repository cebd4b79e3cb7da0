#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test through ctest, one at a time (the sound tests play in
# real time and must not compete for the two cores). Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh -DLUMORA_TEST_PACKAGE=ON
cd build
ctest --output-on-failure --timeout 900 "$@"
