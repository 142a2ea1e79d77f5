# Sourced by the flight checks. Kills a running panelhost's JSBSim child
# with SIGKILL and checks that panelhost ends as the README says: exit 1,
# the signal named, no trace left.
#   killed_flight_ends_cleanly CHECK HOST_PID SECONDS ERR_FILE TRACE_FILE
# CHECK names the check in messages; SECONDS is how long the flight runs
# before the kill. Returns non-zero, having said why, when anything differs.
killed_flight_ends_cleanly() {
  local check=$1 host=$2 after=$3 err=$4 trace=$5 child="" code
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
  grep -q "JSBSim was killed by signal 9" "$err" || { echo "$check: no cause named:"; cat "$err"; return 1; }
  [ ! -e "$trace" ] || { echo "$check: a trace was left by the broken flight"; return 1; }
}
