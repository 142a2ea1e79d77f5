#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need, when
# they are missing. Safe to run again.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-dev libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686
  wine64 xvfb xauth pulseaudio pulseaudio-utils
  qemu-user-static gcc-multilib g++-multilib
  sox espeak-ng zip
  libcairo2-dev libpng-dev libfreetype-dev pkg-config fonts-liberation fonts-dseg
  python3 valgrind
  libboost-dev
  chromium
  gcovr
  emscripten dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# 32-bit Wine, under which the 32-bit Windows host runs the pilot's own
# module (scripts/checks/36-i686-wine.sh): an i386 package, so the machine's
# package lists need the i386 architecture first. On a machine that cannot run
# 32-bit code it installs all the same; the check then says so and fails.
if ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "install ok installed"; then
  echo "setup: installing wine32 (adding the i386 architecture)"
  export DEBIAN_FRONTEND=noninteractive
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update -qq
  apt-get install -y -qq wine32:i386 >/dev/null
fi

# Node.js and npm, which drive chromium in the browser check: Debian's, unless
# the machine already has a Node.js of its own (whose npm comes with it, and
# which Debian's npm would clash with).
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "setup: installing nodejs npm"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq nodejs npm >/dev/null
fi

# JSBSim, the flight model our aircraft flies in (panelhost run --flight).
# Debian ships the standalone program only inside the flightgear package,
# which depends on 1.3 GB of scenery and artwork that a flight model never
# reads. We take the 10 MB package alone and keep its one program, which needs
# only zlib, expat and the C++ runtime (all already installed). It goes to
# /usr/local/games/JSBSim: outside the paths dpkg owns, so installing the
# whole flightgear package later neither clashes with it nor is shadowed
# (panelhost looks at /usr/games/JSBSim first), and on Debian's default PATH.
jsbsim=/usr/local/games/JSBSim
if [ ! -x /usr/games/JSBSim ] && [ ! -x "$jsbsim" ]; then
  echo "setup: installing JSBSim from the flightgear package (the program alone, without its scenery)"
  fg_tmp=$(mktemp -d)
  (cd "$fg_tmp" && apt-get download -qq flightgear 2>/dev/null || { apt-get update -qq && apt-get download -qq flightgear; })
  dpkg-deb -x "$fg_tmp"/flightgear_*.deb "$fg_tmp/x"
  install -D -m 755 "$fg_tmp/x/usr/games/JSBSim" "$jsbsim"
  rm -rf "$fg_tmp"
  "$jsbsim" --version >/dev/null
fi
