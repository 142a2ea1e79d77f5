# Sourced by the checks and benchmarks, from the repository's root.

# need_tool WHO PROGRAM PACKAGE [STATUS]: stops with STATUS (1 unless given),
# naming the Debian package that brings PROGRAM, when PROGRAM is neither on
# the PATH nor an executable path. scripts/setup.sh installs every package
# named this way.
need_tool() {
  command -v "$2" >/dev/null 2>&1 && return 0
  echo "$1: $2 is missing: install the Debian package $3 (scripts/setup.sh does)" >&2
  exit "${4:-1}"
}
