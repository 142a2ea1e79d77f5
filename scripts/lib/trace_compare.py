#!/usr/bin/env python3
"""Compares two panelhost traces of one scenario line by line.

usage: trace_compare.py REFERENCE.jsonl OTHER.jsonl [--explain windows|windows-flight|web-flight]

Every field must be equal, except those an explanation names. With
--explain windows (the reference from the Linux host, the other from the
Windows host under wine), two things honestly differ and are set aside,
counted and named in the report:

  sounds[].result  what the sound device answered. The Linux stand-in mixes on
                   the scenario's clock; the real device plays in real time, so
                   a call-out that has ended on the scenario's clock may still be
                   playing on the device ("started" against "playing").
  silent requests  a request on a call-out that has no device buffer (no window,
                   no device, no file) makes no system call on Windows, so the
                   Windows host cannot see it; the Linux stand-in reports it as
                   "silent".

With --explain windows-flight (a recorded flight replayed by both hosts), a
third as well:

  radio rounding   numbers less than a billionth apart (relative to their
                   size, or to 1 below it). The host works out the radios
                   (bearings, distances and deviations from the stations) with
                   the C runtime's sin, cos, atan2 and hypot: glibc's on Linux,
                   the Windows runtime's x87 ones on Windows, which differ in
                   the last bit now and then, whatever precision the module
                   runs at. The pointers and deviation bars the module works
                   out from those radios carry that bit on, a few hundred
                   units in the last place at most where two close numbers
                   are subtracted; no text, colour, visibility or sound may
                   differ.

With --explain web-flight (a recorded flight replayed by the Linux host and
by the WebAssembly cockpit, under Node.js or in a page), radio rounding
alone: the WebAssembly build's C library is emscripten's (musl's sin, cos,
atan2 and hypot), whose last bit differs from glibc's now and then; its
sound device is the Linux stand-in itself, so the sounds' answers must be
equal.

Exit status 0 when equal (after the explanations), 1 otherwise; the first
differences are printed with their line, field and both values.
"""
import json
import math
import sys

EXPLANATIONS = {
    "windows": {
        "sounds[].result": "the device plays in real time, the scenario's clock runs faster",
        "silent requests": "requests on a sound with no device buffer make no call the Windows host can see",
    },
}
EXPLANATIONS["web-flight"] = {
    "radio rounding": "the host's radios: emscripten's (musl's) sin, cos, atan2, hypot against glibc's"}
EXPLANATIONS["windows-flight"] = dict(
    EXPLANATIONS["windows"],
    **{"radio rounding": "the host's radios: the Windows runtime's sin, cos, atan2, hypot against glibc's"})


def radio_rounding(x, y):
    return (isinstance(x, float) and isinstance(y, float) and math.isfinite(x) and math.isfinite(y)
            and abs(x - y) <= 1e-9 * max(1.0, abs(x), abs(y)))


def first_difference(a, b, path="", same=None):
    """The path of the first field where a and b differ, with both values, or
    None. `same(x, y)`, when given, may accept two unequal leaf values."""
    if isinstance(a, dict) and isinstance(b, dict):
        if list(a.keys()) != list(b.keys()):
            return (path + ".keys") if path else "keys", list(a.keys()), list(b.keys())
        for k in a:
            d = first_difference(a[k], b[k], f"{path}.{k}" if path else k, same)
            if d:
                return d
        return None
    if isinstance(a, list) and isinstance(b, list):
        if len(a) != len(b):
            return f"{path} (length)", len(a), len(b)
        for i, (x, y) in enumerate(zip(a, b)):
            d = first_difference(x, y, f"{path}[{i}]", same)
            if d:
                return d
        return None
    if type(a) is type(b) and a == b:
        return None
    if same is not None and same(a, b):
        return None
    return path or "(line)", a, b


def set_aside(line, side, counts):
    """One parsed line without what the explanation allows to differ, and the
    device's answers it set aside, in order."""
    kept, results = [], []
    for s in line.get("sounds", []):
        if side == "reference" and s.get("result") == "silent":
            counts["silent requests"] += 1
            continue
        s = dict(s)
        results.append(s.pop("result", None))
        kept.append(s)
    if "sounds" in line:
        line = dict(line, sounds=kept)
    return line, results


def compare(reference_path, other_path, explain=None):
    with open(reference_path, encoding="utf-8") as f:
        reference = f.read().splitlines()
    with open(other_path, encoding="utf-8") as f:
        other = f.read().splitlines()
    counts = {"sounds[].result": 0, "silent requests": 0, "radio rounding": 0}
    same = radio_rounding if explain in ("windows-flight", "web-flight") else None
    differences = []
    if len(reference) != len(other):
        differences.append((0, "(line count)", len(reference), len(other)))
    for n, (ra, ob) in enumerate(zip(reference, other), start=1):
        if ra == ob:
            continue
        a, b = json.loads(ra), json.loads(ob)
        if explain and explain != "web-flight":
            a, results_a = set_aside(a, "reference", counts)
            b, results_b = set_aside(b, "other", counts)
            counts["sounds[].result"] += results_a != results_b
        d = first_difference(a, b)
        if d and same is not None:
            d = first_difference(a, b, same=same)
            counts["radio rounding"] += d is None
        if d:
            differences.append((n, *d))
    return len(reference), counts, differences


def main(argv):
    if len(argv) < 3 or argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(argv) > 1 and argv[1] in ("-h", "--help") else 2
    explain = None
    if "--explain" in argv:
        i = argv.index("--explain")
        explain = argv[i + 1] if i + 1 < len(argv) else None
        if explain not in EXPLANATIONS:
            print(f"trace_compare: --explain takes one of {', '.join(EXPLANATIONS)}", file=sys.stderr)
            return 2
        del argv[i:i + 2]
    lines, counts, differences = compare(argv[1], argv[2], explain)
    unit = {"sounds[].result": "line(s)", "silent requests": "request(s)", "radio rounding": "line(s)"}
    aside = ", ".join(f"{k}: {v} {unit[k]} ({EXPLANATIONS[explain][k]})" for k, v in counts.items() if v) if explain else ""
    if differences:
        print(f"{argv[2]}: {len(differences)} line(s) differ from {argv[1]}")
        for n, path, x, y in differences[:5]:
            print(f"  line {n}: {path}: {json.dumps(x)[:200]} against {json.dumps(y)[:200]}")
        return 1
    print(f"{argv[2]}: {lines} line(s) equal" + (f"; set aside: {aside}" if aside else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
