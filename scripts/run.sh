#!/usr/bin/env bash
# Installs what is needed, builds only what the demo uses (the player, its library and the tools of
# scripts/demo.sh: the "demo" target) and starts the player with the demo course. Arguments go to
# scripts/demo.sh (e.g. --course OUT for a course made by tools/make-course/make-course).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
bash scripts/build.sh --target demo
exec bash scripts/demo.sh "$@"
