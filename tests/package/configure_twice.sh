#!/usr/bin/env bash
# The run and test commands configure the same build folder one after the other: a second configure must
# leave the build graph and every generated file as the first one left them, or whatever depends on a
# changed file (the resources, and so the library and everything linking it) is built again.
set -euo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
snapshot() {
  # Every file of the build folder but CMake's own bookkeeping, with its modification time, and what ninja
  # decides by: every command and every input (build.ninja itself is written anew each time).
  (cd "$work/build" && find . -path ./CMakeFiles -prune -o -type f ! -name CMakeCache.txt ! -name '*.log' \
     ! -name '*.ninja' -printf '%p %T@\n' | sort && ninja -t commands all && ninja -t inputs all)
}
configure() {
  cmake -S "$source" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; exit 1; }
}
configure
snapshot >"$work/first"
sleep 1.1  # a rewritten file gets a newer time
configure
snapshot >"$work/second"
if ! diff "$work/first" "$work/second"; then
  echo "the second configure changed the files above; the next build would redo what depends on them"
  exit 1
fi
echo "a second configure changes nothing ($(wc -l <"$work/first") entries compared)"
