#!/usr/bin/env bash
# The main job: builds the module and panelhost, flies our aircraft from the
# cockpit (scenarios/closed-loop/, as cockpit-NAME) and its flights live in
# JSBSim (scenarios/flights/, as flight-NAME) and every demo scenario
# (scenarios/demo/*.json, in name order) and says where the outputs are: for
# each scenario its trace (one JSON line per frame and per click), the WAV
# recording of everything the sound device played, pictures of the whole
# cockpit (the first and last frame, every 5th frame and every frame in which
# a lamp, flag, switch or readout colour changed; `panelhost run --frames`
# without --every draws them all) and an animated preview of them.
#
# COCKPIT_BUILD_DIR chooses the build folder (default build/default).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

build=${COCKPIT_BUILD_DIR:-build/default}
cmake --preset default -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target panelhost

panelhost=$build/panelhost/panelhost
out=out/demo
rm -rf "$out"
mkdir -p "$out"

shopt -s nullglob
scenarios=(scenarios/demo/*.json)
if ((${#scenarios[@]} == 0)); then
  echo "demo: no scenarios in scenarios/demo/" >&2
  exit 1
fi

# The flights (scenarios/flights/NAME.json with its JSBSim script NAME.xml):
# our aircraft flown live by JSBSim, the cockpit driven by it. Fewer
# pictures: every 20th frame and the changes.
flights=(scenarios/flights/*.json)

# The flights flown from the cockpit (scenarios/closed-loop/NAME.json on the
# JSBSim script beside it): the scenario's clicks fly the aircraft, JSBSim held
# and flown in step with the frames. As cockpit-NAME, pictures as the flights.
cockpit=("10-hdg-alt-sel cruise" "20-ils-approach approach" "30-engine-start cold-dark" "40-cold-to-landing cold-dark")

failed=()
for pair in "${cockpit[@]}"; do
  read -r s script <<<"$pair"
  name=cockpit-$s
  printf '\n== %s (JSBSim, flown from the cockpit)\n' "$name"
  if ! "$panelhost" run "scenarios/closed-loop/$s.json" --flight "scenarios/closed-loop/$script.xml" --closed-loop \
    --trace "$out/$name.jsonl" --audio "$out/$name.wav" --frames "$out/$name-frames" --panel --every 20 \
    --preview "$out/$name-preview.png"; then
    failed+=("scenarios/closed-loop/$s.json")
  fi
done
for s in "${flights[@]}"; do
  name=flight-$(basename "$s" .json)
  printf '\n== %s (JSBSim, live)\n' "$name"
  if ! "$panelhost" run "$s" --flight "${s%.json}.xml" --trace "$out/$name.jsonl" --audio "$out/$name.wav" \
    --frames "$out/$name-frames" --panel --every 20 --preview "$out/$name-preview.png"; then
    failed+=("$s")
  fi
done
for s in "${scenarios[@]}"; do
  name=$(basename "$s" .json)
  printf '\n== %s\n' "$name"
  if ! "$panelhost" run "$s" --trace "$out/$name.jsonl" --audio "$out/$name.wav" \
    --frames "$out/$name-frames" --panel --every 5 --preview "$out/$name-preview.png"; then
    failed+=("$s")
  fi
done

echo
echo "demo outputs in $out/:"
names=()
for pair in "${cockpit[@]}"; do names+=("cockpit-${pair%% *}"); done
for s in "${flights[@]}"; do names+=("flight-$(basename "$s" .json)"); done
for s in "${scenarios[@]}"; do names+=("$(basename "$s" .json)"); done
for name in "${names[@]}"; do
  [ -e "$out/$name.jsonl" ] || continue
  lines=$(wc -l <"$out/$name.jsonl")
  printf '  %-24s trace %s (%s lines)\n' "$name" "$out/$name.jsonl" "$lines"
  [ -e "$out/$name.wav" ] && printf '  %-24s audio %s\n' "" "$out/$name.wav"
  [ -d "$out/$name-frames" ] && printf '  %-24s frames %s/panel-*.png\n' "" "$out/$name-frames"
  [ -e "$out/$name-preview.png" ] && printf '  %-24s preview %s (animated PNG)\n' "" "$out/$name-preview.png"
done
echo
echo "A trace line per frame: every gauge's elements (values, texts, colours, shown or hidden),"
echo "the key events sent and the call-outs asked for; docs/trace.md describes the format."

if ((${#failed[@]})); then
  echo
  echo "demo: these scenarios failed: ${failed[*]}" >&2
  exit 1
fi
