#!/usr/bin/env python3
"""Writes the sweep of scenarios the 32-bit checks fly: every variable at
hostile values (NaN, infinities, past the 32-bit range, texts of 300
characters) with every mouse area clicked at its corners and middle, and
every variable at random values with decimals, where a truncation can land on
a boundary. Seeded: every run writes the same scenarios.

usage: sweep_scenarios.py VARS.json GAUGES.json OUT_DIR
  VARS.json    `panelhost vars --json`
  GAUGES.json  `panelhost gauges --json`
"""
import json, random, sys

variables = json.load(open(sys.argv[1]))["vars"]
gauges = json.load(open(sys.argv[2]))["gauges"]
out = sys.argv[3]
# Every mouse area, at its corners and in its middle.
clicks = [{"click": {"gauge": g["name"], "area": i, "x": x, "y": y}}
          for g in gauges for i, a in enumerate(g["mouse_areas"])
          for x, y in sorted({(0, 0), (a["box"][2] // 2, a["box"][3] // 2), (a["box"][2] - 1, a["box"][3] - 1)})]

hostile = ["NaN", "Infinity", "-Infinity", 1e300, -1e300, 4294967296.0, -2147483649.0, 2147483648.0, 3e9, -3e9,
           -1.0, -0.5, 0.5, 5e-324, -0.0, 1e10, 65535.5, -65536.7]
bit_sets = [0, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 0x12345678, 0x9999]
texts = ["", "X" * 300, "\u00e9\u00ff", "ABCDEFGHIJKLMNOP"]

def hostile_value(v, carry, k):
    if carry == "number":
        return v
    if carry == "text":
        return {"text": texts[k % len(texts)]}
    return {"bits": bit_sets[k % len(bit_sets)]}

for k, h in enumerate(hostile):
    scenario = {"description": f"every number variable {h}", "clock_ms": 4294967000 if k % 3 == 0 else 1000,
                "vars": {v["id"]: hostile_value(h, v["carry"], k) for v in variables},
                "steps": [{"frames": 2}] + clicks + [{"frames": 2}]}
    json.dump(scenario, open(f"{out}/hostile-{k:02d}.json", "w"), indent=1)

rnd = random.Random(7)

def random_value(carry):
    if carry == "text":
        return {"text": "".join(rnd.choice("ABCKLMNOZ0129 ") for _ in range(rnd.randint(0, 9)))}
    if carry != "number":
        return {"bits": rnd.choice([rnd.getrandbits(32), rnd.getrandbits(16), int(str(rnd.randint(1000, 1399)), 16)])}
    kind = rnd.random()
    if kind < 0.5:
        return round(rnd.uniform(-400, 400), rnd.choice([0, 1, 2]))
    if kind < 0.8:
        return round(rnd.uniform(-40000, 40000), 1)
    return rnd.uniform(-1, 1)

for k in range(40):
    steps = []
    for f in range(6):
        steps += [{"vars": {v["id"]: random_value(v["carry"]) for v in variables}}, {"frames": 3}]
        if f == 3:
            steps += rnd.sample(clicks, 12)
    scenario = {"description": f"random values, seed 7, draw {k}", "clock_ms": rnd.randint(0, 2**32 - 1),
                "frame_ms": rnd.randint(20, 300), "steps": steps}
    json.dump(scenario, open(f"{out}/random-{k:02d}.json", "w"), indent=1)
