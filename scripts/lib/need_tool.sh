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

# need_built WHO PROGRAM BUILD_DIR TARGET [STATUS]: stops with STATUS (2
# unless given), saying how to build it, when PROGRAM of the build in
# BUILD_DIR is not built.
need_built() {
  [ -x "$2" ] && return 0
  echo "$1: $2 is not built: cmake --build $3 --target $4" >&2
  exit "${5:-2}"
}

# script_help SCRIPT: prints SCRIPT's opening comment (up to its `set -euo`
# line), which is its help.
script_help() {
  sed -n '2,/^set -euo/p' "$1" | sed '$d' | sed 's/^# \{0,1\}//'
}

# help_if_asked SCRIPT [ARG]: when ARG is --help or -h, prints SCRIPT's help
# and exits 0.
help_if_asked() {
  case "${2:-}" in
    --help|-h) script_help "$1"; exit 0 ;;
  esac
}
