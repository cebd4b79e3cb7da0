#!/usr/bin/env bash
# Starts the player on a demo profile: builds the demo course once, starts the reference course service
# and an nginx delivery host on 127.0.0.1, adds the course to the profile through the "Add Course" code
# and runs the player. Closing the player stops both servers. Expects a finished build in build/.
#   demo.sh                the demo course (made once into build/demo)
#   demo.sh --course OUT   a course made by tools/make-course/make-course into OUT, served the same way
# LUMORA_BUILD_DIR names the build, LUMORA_DEMO_DIR moves the demo, LUMORA_DEMO_PROFILE the profile (with
# the service's record of what it received; default: the course folder's profile/), LUMORA_DEMO_RATE paces
# the delivery host, LUMORA_DEMO_LANGUAGE picks the language.
set -euo pipefail
course=
while [ $# -gt 0 ]; do
  case $1 in
    --course)
      [ $# -ge 2 ] || { echo "demo: --course needs the folder that make-course wrote" >&2; exit 2; }
      course=$2; shift 2 ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "demo: unknown argument $1 (usage: demo.sh [--course OUT])" >&2; exit 2 ;;
  esac
done
if [ -n "$course" ]; then
  course=$(cd "$course" 2>/dev/null && pwd) || { echo "demo: no folder $course" >&2; exit 2; }
fi
cd "$(dirname "$0")/.."
root=$PWD
build=${LUMORA_BUILD_DIR:-$root/build}
demo=${LUMORA_DEMO_DIR:-$build/demo}
needed="lumora lumora-service lumora-addcourse"
[ -n "$course" ] || needed="$needed lumora-pack"
for tool in $needed; do
  [ -x "$build/$tool" ] || { echo "demo: $build/$tool is missing; build it first (bash scripts/build.sh --target demo)" >&2; exit 1; }
done

if [ -n "$course" ]; then
  demo=$course
  if [ ! -f "$demo/link.txt" ] || [ ! -f "$demo/service/course.json" ] || [ ! -d "$demo/delivery" ]; then
    echo "demo: $demo is not a course folder written by tools/make-course/make-course" >&2
    exit 2
  fi
else
  python3 tools/make-demo-course/make-demo-course --pack "$build/lumora-pack" --out "$demo" >/dev/null
fi

profile=${LUMORA_DEMO_PROFILE:-$demo/profile}
run=$profile/run
rm -rf "$run"
mkdir -p "$run/nginx" "$profile/data" "$profile/runtime"
chmod 700 "$profile/runtime"

pids=()
# nginx takes paths in its configuration as bare words and its socket path is short: it gets a folder of its
# own whose path holds no space or quote, with links to the course's files and the deploy folder, so a
# course or profile path such as "My course" works.
ngx=$(mktemp -d /tmp/lumora-demo.XXXXXX)
ln -s "$demo/delivery" "$ngx/root"
ln -s "$root/deploy/nginx" "$ngx/deploy"
stop_servers() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  cp "$ngx/error.log" "$run/nginx.log" 2>/dev/null || true
  rm -rf "$ngx"
}
trap stop_servers EXIT
trap 'exit 130' INT TERM

# The course service prints "port N" once it listens.
"$build/lumora-service" --port 0 --course "$demo/service" --db "$profile/service.db" >"$run/service.out" 2>"$run/service.err" &
pids+=($!)
for _ in $(seq 100); do
  grep -q '^port ' "$run/service.out" 2>/dev/null && break
  kill -0 "${pids[0]}" 2>/dev/null || { cat "$run/service.err" >&2; exit 1; }
  sleep 0.1
done
service_port=$(awk '/^port /{print $2; exit}' "$run/service.out")
[ -n "$service_port" ] || { echo "demo: the course service did not start" >&2; exit 1; }

# One nginx plays every delivery host ("/h<N>/" in the path), paced so the download is visible.
delivery_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
sed -e "s|@DIR@|$ngx|g" -e "s|@ROOT@|$ngx/root|g" -e "s|@PORT@|$delivery_port|g" \
    -e "s|@DEPLOY@|$ngx/deploy|g" -e "s|@RATE@|${LUMORA_DEMO_RATE:-1m}|g" -e "s|@USER@|$(id -un)|g" \
    deploy/nginx/test/nginx.conf.in >"$ngx/nginx.conf"
cp "$ngx/nginx.conf" "$run/nginx/nginx.conf"
nginx -p "$ngx" -c "$ngx/nginx.conf" 2>"$run/nginx.err" &
pids+=($!)
# A delivery host that did not start would only show later as downloads that never begin.
for _ in $(seq 50); do
  [ -S "$ngx/files.sock" ] && break
  kill -0 "${pids[1]}" 2>/dev/null || { echo "demo: the delivery host (nginx) did not start:" >&2; cat "$run/nginx.err" >&2; exit 1; }
  sleep 0.1
done

# A profile of its own, so the demo never touches the user's library.
export XDG_DATA_HOME=$profile/data
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$profile/runtime}
export LUMORA_SERVICE=http://127.0.0.1:$service_port/
export LUMORA_DELIVERY=127.0.0.1:$delivery_port/h%1/
"$build/lumora-addcourse" "$(cat "$demo/link.txt")" "$profile/course" --language "${LUMORA_DEMO_LANGUAGE:-English}" >/dev/null

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "demo: no display found; the player runs offscreen (stop it with Ctrl-C)" >&2
  export QT_QPA_PLATFORM=offscreen
fi
echo "demo: course service on port $service_port, delivery host on port $delivery_port, profile in $profile" >&2
"$build/lumora"
