# The sound loader on Windows: the module's sound code built for x86-64
# Windows and run under wine64 against the real multimedia file reader and
# Audio Compression Manager, on fixtures written by sox and compared with
# sox's own decoding. (The simulator's 32-bit DLL cannot run on these
# machines; the 64-bit build runs the same source.)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${SOUND_WIN64_BUILD:-build/win64}
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || { echo "40-wine-sound: $wine is missing (scripts/setup.sh installs wine64)"; exit 1; }

cmake --preset win64 -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target sound_loader_win callouts

work=$(mktemp -d)
# wine's server outlives the program by a few seconds: wait for it before
# removing its prefix.
trap 'WINEPREFIX="$work/wineprefix" /usr/lib/wine/wineserver -w 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$build/sound_loader_win.exe" "$work/"
mkdir -p "$work/gauges"
cp -r "$build/sim/gauges/KORVANEL" "$work/gauges/"
cd "$work"

# One signal, loud enough to clip in places, with noise to reach every code.
sox -R -n -r 22050 -c 2 -b 32 -e floating-point source.wav synth 1.5 sine 300:5000 whitenoise vol 1.05 2>/dev/null
sox -R -n -r 8000 -c 1 -b 32 -e floating-point mono.wav synth 1.5 square 120 pinknoise vol 0.8 2>/dev/null
# name, how it must fare, source, sox's options for the encoding. "match":
# the Windows converter must give sox's samples; "report": shown only (the
# converter of the machine may lack the encoding).
fixtures=(
  "pcm8 match source.wav -b 8 -e unsigned-integer"
  "pcm8_mono match mono.wav -b 8 -e unsigned-integer"
  "pcm16 match source.wav -b 16 -e signed-integer"
  "ima match source.wav -e ima-adpcm"
  "ima_mono match mono.wav -e ima-adpcm"
  "msadpcm report source.wav -e ms-adpcm"
  "alaw report source.wav -e a-law"
  "mulaw report source.wav -e u-law"
  "pcm24 report source.wav -t wavpcm -b 24 -e signed-integer"
  "pcm32 report source.wav -t wavpcm -b 32 -e signed-integer"
  "float32 report source.wav -b 32 -e floating-point"
  "ext_pcm24 report source.wav -b 24 -e signed-integer"
)
: > cases.txt
for f in "${fixtures[@]}"; do
  read -r name expect source options <<<"$f"
  # shellcheck disable=SC2086
  sox -R -D "$source" $options "$name.wav" 2>/dev/null
  sox -D "$name.wav" -t raw -e signed-integer -b 16 "$name.raw" 2>/dev/null
  echo "$name $expect" >> cases.txt
done

export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all
"$wine" sound_loader_win.exe cases.txt
# wine's desktop from the run above has no display: let it end first.
/usr/lib/wine/wineserver -w
# With the simulator's window on a virtual display. (wine here has no audio
# device, so this shows the start-up staying silent when the device fails.)
xvfb-run -a "$wine" sound_loader_win.exe --window 2>&1 | grep -v '^ALSA lib'
