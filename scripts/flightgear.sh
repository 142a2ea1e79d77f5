#!/usr/bin/env bash
# Flies the real FlightGear once and feeds the cockpit from it over UDP:
# FlightGear (the Debian package flightgear) runs under Xvfb with software
# rendering, sends its flight with our protocol (resources/flightgear/
# korvanel.xml) to `panelhost run --flight udp:PORT`, and writes the same
# datagrams to a file (a recording to replay, as tests/flight/fixtures/
# flightgear.txt was made). Not part of the tests: FlightGear needs about
# 2 GB of memory, draws 1-4 frames a second here and takes from 13 s to a few
# minutes to send its first datagram, half a minute more to fly.
#
# usage: scripts/flightgear.sh [--help] [--seconds N] [--out DIR]
#   --seconds N  how many seconds of flight the cockpit follows (default 60)
#   --out DIR    where the trace, the datagrams and the logs go (default out/flightgear)
#
# Installs what is missing through apt-get without asking: flightgear pulls
# about 1.3 GB of scenery and artwork (3 GB on disk), xvfb a few MB.
# COCKPIT_BUILD_DIR chooses the build folder (default build/default).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/need_tool.sh

seconds=60
out=out/flightgear
while (($#)); do
  case $1 in
    --help|-h) script_help "$0"; exit 0 ;;
    --seconds) seconds=${2:?--seconds needs a number}; shift 2 ;;
    --out) out=${2:?--out needs a folder}; shift 2 ;;
    *) echo "flightgear.sh: unexpected argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done

fgfs=/usr/games/fgfs
if [ ! -x "$fgfs" ] || ! command -v Xvfb >/dev/null; then
  echo "flightgear.sh: installing the Debian packages flightgear and xvfb (about 1.3 GB of downloads, 3 GB on disk)"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q flightgear xvfb >/dev/null ||
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -q flightgear xvfb >/dev/null; }
fi
[ -x "$fgfs" ] || { echo "flightgear.sh: $fgfs missing after installing the package flightgear" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "flightgear.sh: Xvfb missing after installing the package xvfb" >&2; exit 1; }

build=${COCKPIT_BUILD_DIR:-build/default}
cmake --preset default -B "$build" >/dev/null
cmake --build "$build" -j 2 --target panelhost
panelhost=$build/panelhost/panelhost

# FlightGear reads protocol files from its own data folder only.
fg_root=/usr/share/games/flightgear
install -m 644 resources/flightgear/korvanel.xml "$fg_root/Protocol/korvanel.xml"

rm -rf "$out"
mkdir -p "$out"
out=$(realpath "$out")
port=$((20000 + RANDOM % 20000))
display=:$((90 + RANDOM % 9))
frames=$((seconds * 1000 / 55))
cat >"$out/scenario.json" <<EOF
{"description": "FlightGear's flight", "clock_ms": 1000, "frame_ms": 55, "steps": [{"frames": $frames}]}
EOF

pids=()
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}
trap stop_all EXIT

Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
pids+=($!)
sleep 1

# panelhost listens before FlightGear starts.
"$panelhost" run "$out/scenario.json" --flight "udp:$port" --trace "$out/trace.jsonl" \
  --record-flight "$out/flight.csv" 2> >(tee "$out/panelhost.log" >&2) &
panelhost_pid=$!

# In the air west of the demo airport, heading for it; the Cessna 172 is
# FlightGear's own JSBSim aircraft (our aircraft's own properties read 0).
echo "flightgear.sh: starting FlightGear on $display (its first datagram takes 13 s to a few minutes; logs in $out/)"
start=$(date +%s)
DISPLAY=$display DBUS_FATAL_WARNINGS=0 LIBGL_ALWAYS_SOFTWARE=1 "$fgfs" \
  --fg-root="$fg_root" --aircraft=c172p --lat=47.0 --lon=8.25 --altitude=3500 --heading=270 --vc=100 --in-air \
  --disable-sound --disable-ai-traffic --disable-real-weather-fetch --disable-terrasync --timeofday=noon \
  --geometry=640x480 --disable-splash-screen \
  --generic="socket,out,10,127.0.0.1,$port,udp,korvanel" \
  --generic="file,out,10,$out/datagrams.txt,korvanel" >"$out/fgfs.log" 2>&1 &
fgfs_pid=$!
pids+=("$fgfs_pid")

# Should FlightGear end first, panelhost is not left waiting for it.
status=0
fgfs_ended=0
while kill -0 "$panelhost_pid" 2>/dev/null; do
  if ! kill -0 "$fgfs_pid" 2>/dev/null; then
    echo "flightgear.sh: FlightGear ended before the flight did; its last words:" >&2
    grep -v '^\s*$' "$out/fgfs.log" | tail -5 >&2
    kill "$panelhost_pid" 2>/dev/null || true
    fgfs_ended=1
    break
  fi
  sleep 1
done
wait "$panelhost_pid" || status=$?
if ((fgfs_ended)); then
  # panelhost stopped by a signal leaves its unfinished outputs behind.
  rm -f "$out"/*.partial-*
  status=1
fi
echo "flightgear.sh: panelhost ended with status $status after $(($(date +%s) - start)) s"
stop_all
trap - EXIT
if [ -f "$out/trace.jsonl" ]; then
  echo "flightgear.sh: $(wc -l <"$out/trace.jsonl") trace lines in $out/trace.jsonl," \
    "$(wc -l <"$out/datagrams.txt") datagrams in $out/datagrams.txt"
fi
exit "$status"
