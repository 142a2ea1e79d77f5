# Sourced by the checks, from the repository's root.

# side_by_side FUNCTION ITEM...: runs `FUNCTION INDEX ITEM` for every item,
# as many at once as there are cores, and returns when all have ended. The
# items must share nothing; FUNCTION reports what went wrong in files of its
# own (its exit status is not kept), for the caller to read in item order.
side_by_side() {
  local fn=$1 i running=()
  shift
  local items=("$@")
  for i in "${!items[@]}"; do
    "$fn" "$i" "${items[$i]}" &
    running+=($!)
    if ((${#running[@]} >= $(nproc))); then
      wait "${running[0]}" || true
      running=("${running[@]:1}")
    fi
  done
  for i in "${running[@]}"; do wait "$i" || true; done
}
