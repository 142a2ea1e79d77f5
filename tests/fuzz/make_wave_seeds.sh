#!/usr/bin/env bash
# Writes the fuzz target's seed corpus: one small valid file of every
# encoding the loader converts, made by sox from a short synthesized signal.
#   tests/fuzz/make_wave_seeds.sh [OUT_DIR]   (default: tests/fuzz/corpus/wave)
set -euo pipefail
out=${1:-"$(dirname "$0")/corpus/wave"}
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sox -R -n -r 8000 -c 2 -b 32 -e floating-point "$tmp/src.wav" synth 0.03 sine 440 whitenoise vol 0.9
seed() { name=$1; shift; sox -R -D "$tmp/src.wav" "$@" "$out/$name.wav"; }
seed pcm8 -c 1 -b 8 -e unsigned-integer
seed pcm16 -b 16 -e signed-integer
seed pcm24 -t wavpcm -b 24 -e signed-integer
seed pcm32 -t wavpcm -b 32 -e signed-integer
seed float32 -c 1 -b 32 -e floating-point
seed float64 -c 1 -b 64 -e floating-point
seed alaw -e a-law
seed mulaw -c 1 -e u-law
seed ima -e ima-adpcm
seed ima_mono -c 1 -e ima-adpcm
seed msadpcm -e ms-adpcm
seed msadpcm_mono -c 1 -e ms-adpcm
seed ext_pcm24 -b 24 -e signed-integer
seed ext_pcm16_3ch -c 3 -b 16
ls -l "$out"
