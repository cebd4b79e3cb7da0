#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Lumora need. Run as root.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  qtbase5-dev qtmultimedia5-dev libqt5svg5-dev libqt5opengl5-dev libqt5sql5-sqlite
  qttools5-dev-tools qttools5-dev libqt5multimedia5-plugins
  libavformat-dev libavcodec-dev libavfilter-dev libswresample-dev libswscale-dev libavutil-dev
  libcpp-httplib-dev libssl-dev openssl ffmpeg sqlite3
  nginx pulseaudio pulseaudio-utils xvfb xauth libgl1-mesa-dri sox
  desktop-file-utils dbus-daemon dbus-bin at-spi2-core python3-pyatspi xdotool clang libclang-rt-14-dev
  python3-fonttools python3-markdown fonts-dejavu-core fonts-noto-core fonts-roboto-unhinted fonts-font-awesome
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
