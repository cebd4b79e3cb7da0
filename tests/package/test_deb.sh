#!/usr/bin/env bash
# Builds the Debian package from a finished build, installs it, starts the installed player offscreen on
# an empty profile, checks the installed files, and removes the package again.
set -euo pipefail
case ${LUMORA_TEST_PACKAGE:-} in
  1|ON|on|yes|true) ;;
  *) echo "skipped: it installs and removes a package; set LUMORA_TEST_PACKAGE=1 to run it"; exit 77 ;;
esac
build=$1
work=$(mktemp -d)
installed=0
cleanup() {
  [ "$installed" = 1 ] && apt-get remove -y lumora >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

cpack -G DEB -B "$work/pkg" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/pkg/lumora_*.deb)
echo "package: $deb"
dpkg-deb -f "$deb" Depends
dpkg-deb -c "$deb" >"$work/contents"
for path in ./usr/bin/lumora ./usr/share/applications/lumora.desktop ./usr/share/icons/hicolor/256x256/apps/lumora.png; do
  grep -q " $path\$" "$work/contents" || { echo "missing in package: $path"; exit 1; }
done
grep -q '/liblumora.so$' "$work/contents" || { echo "missing in package: liblumora.so"; exit 1; }
if grep -Eq 'lumora-(pack|play|service|addcourse)$' "$work/contents"; then
  echo "developer tools must not be in the package"; exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get install -y --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
installed=1
desktop-file-validate /usr/share/applications/lumora.desktop
grep -qx 'MimeType=x-scheme-handler/lumora;' /usr/share/applications/lumora.desktop \
  || { echo "the desktop entry does not open lumora:// links"; exit 1; }

# The installed player must find its library and plugins and keep running on a fresh profile.
mkdir -p "$work/home/data" "$work/home/runtime"
chmod 700 "$work/home/runtime"
set +e
HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_RUNTIME_DIR=$work/home/runtime QT_QPA_PLATFORM=offscreen \
  LUMORA_SERVICE= timeout 8 /usr/bin/lumora >"$work/run.out" 2>&1
status=$?
set -e
if [ "$status" != 124 ]; then
  echo "the installed player ended with status $status instead of running:"; cat "$work/run.out"; exit 1
fi
if grep -Eq 'error while loading shared libraries|Could not find the Qt platform plugin' "$work/run.out"; then
  cat "$work/run.out"; exit 1
fi
[ -f "$work/home/data/Lumora/qv5.db" ] || { echo "the installed player made no store"; cat "$work/run.out"; exit 1; }

apt-get remove -y lumora >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; exit 1; }
installed=0
[ ! -e /usr/bin/lumora ] || { echo "/usr/bin/lumora is still there after removal"; exit 1; }
echo "package installed, started and removed"
