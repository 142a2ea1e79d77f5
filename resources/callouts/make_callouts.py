#!/usr/bin/env python3
"""Generates the nine call-outs of the cockpit as 16-bit PCM WAV files.

The seven GPWS call-outs are spoken by espeak-ng; the altitude-alert chime
and the autopilot-disconnect warble are synthesized tones. Every call-out is
trimmed of leading and trailing silence and brought to the same loudness (the
RMS level of its sounding part), so that no warning drowns another. The same
inputs always give the same files, byte for byte.

    make_callouts.py OUT_DIR [--espeak PATH]
"""

import argparse
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050

# The spoken call-outs: file name, words. A comma gives the short pause a
# crew hears between "too low" and what is too low.
SPEECH = [
    ("pullup", "pull up"),
    ("terrain", "terrain"),
    ("too_low_terrain", "too low, terrain"),
    ("too_low_gear", "too low, gear"),
    ("too_low_flap", "too low, flaps"),
    ("sink_rate", "sink rate"),
    ("glide_slope", "glide slope"),
]

# A firm male voice, a little slower and lower than espeak's default, reads
# clearly through the noise of a cockpit.
VOICE = ["-v", "en-us", "-s", "150", "-p", "35", "-a", "150"]

# Loudness every call-out is brought to: RMS of the sounding part, dBFS.
TARGET_RMS_DB = -16.0
# No sample may come closer than this to full scale.
PEAK_LIMIT = 0.97
# Sounding part: samples louder than this, dBFS (quieter is the silence
# between and around words).
GATE_DB = -45.0


def speak(espeak, words, tmp):
    path = os.path.join(tmp, "speech.wav")
    subprocess.run([espeak, *VOICE, "-w", path, words], check=True)
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 1:
            sys.exit(f"espeak-ng wrote an unexpected format for '{words}'")
        rate = w.getframerate()
        raw = w.readframes(w.getnframes())
    samples = [s / 32768.0 for s in struct.unpack(f"<{len(raw) // 2}h", raw)]
    if rate != RATE:
        samples = resample(samples, rate, RATE)
    return samples


def resample(samples, src, dst):
    n = int(len(samples) * dst / src)
    out = []
    for i in range(n):
        pos = i * src / dst
        i0 = int(pos)
        i1 = min(i0 + 1, len(samples) - 1)
        f = pos - i0
        out.append(samples[i0] * (1 - f) + samples[i1] * f)
    return out


def envelope(t, length, attack=0.01, release=0.03):
    """A click-free rise and fall at the ends of a tone."""
    if t < attack:
        return t / attack
    if t > length - release:
        return max(0.0, (length - t) / release)
    return 1.0


def chime():
    """Altitude alert: two bell-like strikes, a major third apart, each with
    a few inharmonic partials and an exponential decay."""
    out = [0.0] * int(RATE * 1.3)
    for start, base in ((0.0, 880.0), (0.35, 1108.73)):
        partials = ((1.0, 1.0), (2.0, 0.35), (3.01, 0.15), (4.2, 0.06))
        for i in range(int(RATE * 0.95)):
            t = i / RATE
            v = sum(a * math.sin(2 * math.pi * base * k * t) for k, a in partials)
            v *= math.exp(-t * 4.0) * envelope(t, 0.95, attack=0.004, release=0.05)
            j = int(start * RATE) + i
            if j < len(out):
                out[j] += v
    return out


def warble():
    """Autopilot disconnect: a tone that jumps between two pitches eight
    times a second, for a second and a half; unmistakably not a voice."""
    length = 1.5
    out = []
    phase = 0.0
    for i in range(int(RATE * length)):
        t = i / RATE
        f = 1300.0 if int(t * 16) % 2 == 0 else 980.0
        phase += 2 * math.pi * f / RATE
        v = math.sin(phase) + 0.3 * math.sin(3 * phase)
        out.append(v * envelope(t, length))
    return out


def trim(samples):
    gate = 10 ** (GATE_DB / 20)
    first = next((i for i, s in enumerate(samples) if abs(s) > gate), 0)
    last = next((i for i in range(len(samples) - 1, -1, -1) if abs(samples[i]) > gate), len(samples) - 1)
    # Keep a breath of silence at both ends so the sound never starts or
    # stops on a click.
    pad = int(RATE * 0.02)
    return [0.0] * pad + samples[first:last + 1] + [0.0] * pad


def level(samples):
    gate = 10 ** (GATE_DB / 20)
    sounding = [s for s in samples if abs(s) > gate]
    if not sounding:
        sys.exit("a call-out came out silent")
    rms = math.sqrt(sum(s * s for s in sounding) / len(sounding))
    return 20 * math.log10(rms)


def normalize(name, samples):
    gain = 10 ** ((TARGET_RMS_DB - level(samples)) / 20)
    samples = [s * gain for s in samples]
    peak = max(abs(s) for s in samples)
    if peak > PEAK_LIMIT:
        # Speech with a sharp peak: soften only the peaks above the knee, so
        # the word keeps its loudness.
        knee = 0.6
        span = PEAK_LIMIT - knee
        scale = peak - knee
        samples = [s if abs(s) <= knee else math.copysign(knee + span * (abs(s) - knee) / scale, s) for s in samples]
    return samples


def write(path, samples):
    frames = struct.pack(f"<{len(samples)}h", *(max(-32768, min(32767, round(s * 32767))) for s in samples))
    tmp = path + ".partial"
    with wave.open(tmp, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("out_dir", help="folder to write the nine WAV files into (created)")
    ap.add_argument("--espeak", default="espeak-ng", help="the espeak-ng program (default: espeak-ng)")
    args = ap.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    sounds = []
    with tempfile.TemporaryDirectory() as tmp:
        for name, words in SPEECH:
            sounds.append((name, speak(args.espeak, words, tmp)))
    sounds.append(("alt", chime()))
    sounds.append(("ap_warn", warble()))
    for name, samples in sounds:
        samples = normalize(name, trim(samples))
        write(os.path.join(args.out_dir, name + ".wav"), samples)
        print(f"{name}.wav: {len(samples) / RATE:.2f} s, {level(samples):.1f} dBFS RMS")


if __name__ == "__main__":
    main()
