# Sourced by the checks that run panelhost.exe under wine, from the
# repository's root: makes their scratch folder (`work`, the wine prefix and
# PulseAudio's home inside it) and, on exit, stops that prefix's wine server
# and whatever was started with its PID added to `pids`, then removes it.
#   wine_work_start
wine_work_start() {
  work=$(mktemp -d)
  pids=()
  trap wine_work_cleanup EXIT
}

wine_work_cleanup() {
  WINEPREFIX="$work/prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
