#!/usr/bin/env bash
# Configures and builds Lumora into build/ (reused by later runs).
#   build.sh [--target NAME]... [CMAKE-ARGS]...
# Every --target is built (default: everything); the other arguments go to the configure step. The run and
# test commands configure alike and differ only in what they build, so one never relinks the other's work.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=()
configure=()
while [ $# -gt 0 ]; do
  case $1 in
    --target) targets+=(--target "$2"); shift 2 ;;
    *) configure+=("$1"); shift ;;
  esac
done
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${configure[@]+"${configure[@]}"} >/dev/null
cmake --build build -j"$(nproc)" ${targets[@]+"${targets[@]}"}
