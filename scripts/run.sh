#!/usr/bin/env bash
# Installs what is needed, builds, and starts the player with the demo course (see scripts/demo.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh
exec bash scripts/demo.sh
