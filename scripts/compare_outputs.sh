#!/usr/bin/env bash
# Flies every demo and example scenario through the panelhost of two build
# folders and compares what they produced byte for byte: the trace, the WAV
# of everything heard, the whole cockpit's pictures, and the listings of
# `panelhost gauges --json` and `panelhost vars --json`. For a change that
# must not alter what the pilot sees or hears (a table rewritten, code
# moved): build the tree before the change into one folder, after it into
# another, and compare.
#
#   scripts/compare_outputs.sh BASE_BUILD NEW_BUILD [--every N] [--keep DIR]
#
#   BASE_BUILD, NEW_BUILD  build folders holding panelhost/panelhost (each
#                          panelhost loads the module of its own folder)
#   --every N              pictures of every Nth frame plus every frame where
#                          something switched (default 5; 1 draws them all)
#   --keep DIR             write the outputs into DIR/base and DIR/new and keep
#                          them (default: a temporary folder, removed at the end)
#
# Exit status 0 when every output is identical, 1 when any differs (each
# differing file is named, with the first differing trace line), 2 on a
# usage error or a scenario panelhost refuses.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/lib/need_tool.sh
usage() { script_help "$0"; }

every=5
keep=
builds=()
while (($#)); do
  case $1 in
    -h | --help) usage; exit 0 ;;
    --every) every=${2:?--every takes a number}; shift 2 ;;
    --keep) keep=${2:?--keep takes a folder}; shift 2 ;;
    -*) echo "compare_outputs: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) builds+=("$1"); shift ;;
  esac
done
if ((${#builds[@]} != 2)); then
  echo "compare_outputs: give two build folders, BASE_BUILD NEW_BUILD (see --help)" >&2
  exit 2
fi
for b in "${builds[@]}"; do
  if [ ! -x "$b/panelhost/panelhost" ]; then
    echo "compare_outputs: $b/panelhost/panelhost not found; build it with" \
      "cmake --build $b --target panelhost cockpit" >&2
    exit 2
  fi
done

if [ -n "$keep" ]; then
  out=$keep
  rm -rf "$out/base" "$out/new"
else
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi

scenarios=(scenarios/demo/*.json scenarios/examples/*.json)
sides=(base new)
for i in 0 1; do
  ph=${builds[$i]}/panelhost/panelhost
  dir=$out/${sides[$i]}
  mkdir -p "$dir"
  # The listings name the module's path, which is the build folder's own.
  abs=$(cd "${builds[$i]}" && pwd)
  "$ph" gauges --json | sed "s|$abs|BUILD|g" >"$dir/gauges.json"
  "$ph" vars --json | sed "s|$abs|BUILD|g" >"$dir/vars.json"
  n=0
  for s in "${scenarios[@]}"; do
    n=$((n + 1))
    name=$(basename "$(dirname "$s")")-$(basename "$s" .json)
    printf '\r%s: scenario %d of %d (%s)          ' "${sides[$i]}" "$n" "${#scenarios[@]}" "$name" >&2
    if ! "$ph" run "$s" --trace "$dir/$name.jsonl" --audio "$dir/$name.wav" \
      --frames "$dir/$name-frames" --panel --every "$every" >"$dir/$name.log" 2>&1; then
      echo >&2
      echo "compare_outputs: ${builds[$i]} failed on $s:" >&2
      cat "$dir/$name.log" >&2
      exit 2
    fi
  done
  echo >&2
done

# The logs name the output folder: not compared.
differ=0
while IFS= read -r f; do
  rel=${f#"$out/base/"}
  case $rel in *.log) continue ;; esac
  if [ ! -e "$out/new/$rel" ]; then
    echo "only in base: $rel"
    differ=1
  elif ! cmp -s "$f" "$out/new/$rel"; then
    echo "differs: $rel"
    case $rel in
      *.jsonl | *.json)
        line=$(cmp "$f" "$out/new/$rel" | sed -n 's/.* line \([0-9]*\)$/\1/p')
        [ -n "$line" ] && echo "  first differing line $line"
        ;;
    esac
    differ=1
  fi
done < <(find "$out/base" -type f | sort)
while IFS= read -r f; do
  rel=${f#"$out/new/"}
  [ -e "$out/base/$rel" ] || { echo "only in new: $rel"; differ=1; }
done < <(find "$out/new" -type f | sort)

count=$(find "$out/base" -type f ! -name '*.log' | wc -l)
if ((differ)); then
  echo "compare_outputs: outputs differ between ${builds[0]} and ${builds[1]}"
  exit 1
fi
echo "compare_outputs: $count files identical (${#scenarios[@]} scenarios: traces, audio, pictures; gauges and vars listings)"
