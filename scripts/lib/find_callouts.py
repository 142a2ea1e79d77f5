#!/usr/bin/env python3
"""Finds, in a recording of the sound device, each call-out the trace started.

usage: find_callouts.py RECORDING.raw TRACE.jsonl CALLOUT_DIR [--rate 44100] [--from-ms MS]

RECORDING.raw is 16-bit little-endian stereo PCM as `parec --raw` writes it,
recorded while panelhost ran the scenario paced to the real clock (run
--realtime). For every play request the trace reports as "started", the
call-out's WAV (CALLOUT_DIR/NAME.wav) must be heard in the recording at the
time the trace asked for it:

- the loudness envelopes (RMS in 10 ms steps) of the WAV and of the recording
  must match over the call-out's whole length (correlation at least 0.8; the
  10 ms steps fall differently on each start), so
  a call-out cut short or started in the middle fails;
- where it is found may lie at most 120 ms from where the trace puts it (one
  frame of 55 ms plus the device's latency jitter), after aligning the
  recording to the scenario's clock on the first call-out and taking off the
  device's latency (the median shift of all);
- its level must be the WAV's own within 3 dB: the volumes the module asks
  for lie outside the device's range, are refused, and every call-out plays at
  the buffer's full volume.

--from-ms MS listens only to call-outs started at or after the scenario's
clock MS: the audio server may swallow the first moments of a new stream, so
a scenario may begin with a call-out that only wakes the device up.

Prints one line per call-out; exit status 0 when all are found, 1 otherwise.
"""
import array
import json
import math
import sys
import wave

STEP_MS = 10
MIN_CORRELATION = 0.8
MAX_SHIFT_MS = 120
SEARCH_MS = 400
MAX_LEVEL_DB = 3.0


def envelope(samples, rate, channels):
    """RMS per 10 ms of interleaved 16-bit samples, channels averaged."""
    per_step = rate * STEP_MS // 1000
    frames = len(samples) // channels
    out = []
    for start in range(0, frames - per_step + 1, per_step):
        acc = 0.0
        chunk = samples[start * channels:(start + per_step) * channels]
        if channels == 1:
            acc = sum(v * v for v in chunk)
        else:
            for i in range(0, len(chunk), channels):
                m = sum(chunk[i:i + channels]) / channels
                acc += m * m
        out.append(math.sqrt(acc / per_step))
    return out


def correlation(a, b):
    n = len(a)
    ma, mb = sum(a) / n, sum(b) / n
    va = sum((x - ma) ** 2 for x in a)
    vb = sum((y - mb) ** 2 for y in b)
    if va == 0 or vb == 0:
        return 0.0
    return sum((x - ma) * (y - mb) for x, y in zip(a, b)) / math.sqrt(va * vb)


def best_match(rec, pattern, lo, hi):
    """The step in [lo, hi] where the pattern fits the recording best."""
    best = (-2.0, lo)
    n = len(pattern)
    for at in range(max(lo, 0), min(hi, len(rec) - n) + 1):
        c = correlation(pattern, rec[at:at + n])
        if c > best[0]:
            best = (c, at)
    return best


def level_db(rec, pattern, at):
    seg = rec[at:at + len(pattern)]
    p = math.sqrt(sum(v * v for v in pattern) / len(pattern))
    r = math.sqrt(sum(v * v for v in seg) / len(seg))
    return 20 * math.log10(r / p) if p > 0 and r > 0 else -120.0


def main(argv):
    if len(argv) < 4 or argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(argv) > 1 and argv[1] in ("-h", "--help") else 2
    rate = 44100
    if "--rate" in argv:
        rate = int(argv[argv.index("--rate") + 1])
    from_ms = 0
    if "--from-ms" in argv:
        from_ms = int(argv[argv.index("--from-ms") + 1])
    recording = array.array("h")
    with open(argv[1], "rb") as f:
        recording.frombytes(f.read())
    if sys.byteorder != "little":
        recording.byteswap()
    rec = envelope(recording, rate, 2)

    started = []
    first_clock = None
    with open(argv[2], encoding="utf-8") as f:
        for line in f:
            j = json.loads(line)
            if "frame" in j and first_clock is None:
                first_clock = j["clock_ms"]
            for s in j.get("sounds", []):
                if s["result"] == "started" and j.get("clock_ms", 0) >= from_ms:
                    started.append((j.get("clock_ms", None), s["sound"], s["volume"]))
    if not started:
        print(f"{argv[2]}: the trace starts no call-out; nothing to find")
        return 1

    patterns = {}
    for _, name, _ in started:
        if name not in patterns:
            with wave.open(f"{argv[3]}/{name}.wav", "rb") as w:
                data = array.array("h")
                data.frombytes(w.readframes(w.getnframes()))
                patterns[name] = envelope(data, w.getframerate(), w.getnchannels())

    # Align the recording to the scenario's clock: of the places where the
    # first call-out is heard (the same call-out may be heard elsewhere too),
    # the one that puts the most of the others where the trace has them.
    clock0, name0, _ = started[0]
    first = patterns[name0]
    candidates = []
    for step in range(0, len(rec) - len(first) + 1):
        if correlation(first, rec[step:step + len(first)]) >= MIN_CORRELATION:
            _, at = best_match(rec, first, step, step + len(first) // 2)
            if not candidates or at - candidates[-1] > len(first) // 2:
                candidates.append(at)
    if not candidates:
        print(f"{name0}, the first call-out listened for, is nowhere in the recording")
        return 1

    def fit(origin):
        slack = MAX_SHIFT_MS // STEP_MS
        return sum(best_match(rec, patterns[name], origin + (clock - first_clock) // STEP_MS - slack,
                              origin + (clock - first_clock) // STEP_MS + slack)[0]
                   for clock, name, _ in started)

    origin = max((at - (clock0 - first_clock) // STEP_MS for at in candidates), key=fit)

    # Each call-out near where the trace puts it; the device's latency is the
    # same for all of them (the median shift), its jitter must stay small.
    search = SEARCH_MS // STEP_MS
    found = []
    for clock, name, volume in started:
        expected = origin + (clock - first_clock) // STEP_MS
        c, at = best_match(rec, patterns[name], expected - search, expected + search)
        found.append((clock, name, volume, c, at, at - expected))
    latency = sorted(f[5] for f in found)[len(found) // 2]
    failed = 0
    for clock, name, volume, c, at, shift in found:
        jitter = (shift - latency) * STEP_MS
        level = level_db(rec, patterns[name], at) if c > -2 else -120.0
        ok = c >= MIN_CORRELATION and abs(jitter) <= MAX_SHIFT_MS and abs(level) <= MAX_LEVEL_DB
        failed += not ok
        print(f"  {'found' if ok else 'MISSING':7} {name:16} asked at {clock} ms (volume {volume}): "
              f"heard at {(at - origin - latency) * STEP_MS + first_clock} ms ({jitter:+d} ms), "
              f"correlation {c:.3f}, level {level:+.1f} dB")
    print(f"{len(started) - failed} of {len(started)} call-out(s) found in the recording")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
