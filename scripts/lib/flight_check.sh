# Sourced by the flight checks, from the repository's root.

# Finds JSBSim (failing, with the Debian package to install, when it is
# missing), builds panelhost, and makes a scratch folder; whatever is started
# with its PID added to `pids` is stopped on exit, and the folder removed.
# Sets jsbsim, panelhost, work and pids.
#   flight_check_start CHECK
flight_check_start() {
  local check=$1 j
  jsbsim=""
  for j in /usr/games/JSBSim /usr/local/games/JSBSim; do [ -x "$j" ] && jsbsim=$j && break; done
  [ -n "$jsbsim" ] || { echo "$check: JSBSim is missing (scripts/setup.sh installs it from the Debian package flightgear)"; exit 1; }
  cmake --build --preset default --target panelhost >/dev/null
  panelhost=build/default/panelhost/panelhost
  work=$(mktemp -d)
  pids=()
  trap flight_check_cleanup EXIT
}

flight_check_cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}

# Kills a running panelhost's JSBSim child with SIGKILL and checks that
# panelhost ends as docs/flights.md says: exit 1, the signal named, no trace left.
#   killed_flight_ends_cleanly CHECK HOST_PID SECONDS ERR_FILE TRACE_FILE [CAUSE]
# CHECK names the check in messages; SECONDS is how long the flight runs
# before the kill; TRACE_FILE empty: the command writes no trace; CAUSE, an
# extended regular expression, is what the message must say (default: the
# signal named). Returns non-zero, having said why, when anything differs.
killed_flight_ends_cleanly() {
  local check=$1 host=$2 after=$3 err=$4 trace=$5 cause=${6:-"JSBSim was killed by signal 9"} child="" code
  for _ in $(seq 50); do
    child=$(ps -o pid= --ppid "$host" | tr -d ' ' | head -1 || true)
    [ -n "$child" ] && break
    sleep 0.1
  done
  [ -n "$child" ] || { echo "$check: panelhost started no child"; return 1; }
  sleep "$after"
  kill -9 "$child"
  set +e
  wait "$host"
  code=$?
  set -e
  [ "$code" = 1 ] || { echo "$check: a killed JSBSim gave exit $code, not 1"; cat "$err"; return 1; }
  grep -Eq "$cause" "$err" || { echo "$check: no cause named:"; cat "$err"; return 1; }
  [ -z "$trace" ] || [ ! -e "$trace" ] || { echo "$check: a trace was left by the broken flight"; return 1; }
}
