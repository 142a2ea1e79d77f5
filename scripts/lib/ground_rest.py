#!/usr/bin/env python3
"""Holds every flight that starts on the ground at rest on its gear.

usage: ground_rest.py JSBSIM SCRATCH [SECONDS]

A script starts on the ground when the initial conditions it names
(`<use initialize="NAME"/>`, resources/aircraft/korvanel/NAME.xml) put the
aircraft less than 50 ft above the runway. Each such script under scenarios/
is flown in JSBSim for its first SECONDS (default 3) with every step logged,
and before anything has been touched the aircraft must stand still: airspeed
and vertical speed within what the ground reactions leave, the nose steady.
A wrong starting height drops the aircraft onto its gear or throws it off
them: the pilot sees the airspeed flicker and the attitude rock before a
switch has been moved.

Prints a line per script (peak airspeed, peak vertical speed, pitch swing);
exits 1 naming each script that moves, 2 when JSBSim cannot fly one.
"""
import csv
import glob
import os
import re
import subprocess
import sys

AIRCRAFT = "resources/aircraft/korvanel"
# Below this the initial conditions are a ground start: the lowest airborne
# start (final.xml) is hundreds of feet up, the ground ones within a gear's height.
GROUND_FT = 50.0
# What JSBSim's ground reactions leave of a parked aircraft: its struts
# settle by thousandths of a foot, its airspeed by hundredths of a knot.
LIMITS = {"airspeed": 1.0, "vertical speed": 1.0, "pitch swing": 1.0}
PROPERTIES = ["velocities/vc-kts", "velocities/h-dot-fps", "attitude/theta-deg"]


def initial_height(name):
    path = os.path.join(AIRCRAFT, name + ".xml")
    text = open(path).read()
    m = re.search(r"<altitudeAGL[^>]*>\s*([-+0-9.eE]+)\s*</altitudeAGL>", text)
    if not m:
        return None
    return float(m.group(1))


def ground_starts():
    for script in sorted(glob.glob("scenarios/**/*.xml", recursive=True)):
        m = re.search(r'<use\s+aircraft="korvanel"\s+initialize="([^"]+)"', open(script).read())
        if m:
            h = initial_height(m.group(1))
            if h is not None and h < GROUND_FT:
                yield script


def fly(jsbsim, scratch, script, seconds):
    # JSBSim writes a data file under its root: a root of our own holding
    # only a link to the aircraft keeps it out of the source tree.
    root = os.path.join(scratch, "root")
    os.makedirs(root, exist_ok=True)
    link = os.path.join(root, "aircraft")
    if not os.path.islink(link):
        os.symlink(os.path.abspath("resources/aircraft"), link)
    out = os.path.join(root, "rest.csv")
    if os.path.exists(out):
        os.remove(out)
    directive = os.path.join(scratch, "rest.xml")
    with open(directive, "w") as d:
        d.write('<?xml version="1.0"?>\n<output name="rest.csv" type="CSV" rate="100">\n')
        for p in PROPERTIES:
            d.write(f"  <property>{p}</property>\n")
        d.write("</output>\n")
    r = subprocess.run([jsbsim, "--root=" + root, "--script=" + os.path.abspath(script),
                        "--logdirectivefile=" + directive, f"--end={seconds}", "--nohighlight"],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120)
    if r.returncode != 0 or not os.path.exists(out):
        print(f"ground-rest: {script}: JSBSim exited with status {r.returncode}, no data:\n{r.stdout[-2000:]}")
        sys.exit(2)
    rows = [[float(x) for x in row] for row in list(csv.reader(open(out)))[1:]]
    kt = [abs(r[1]) for r in rows]
    fps = [abs(r[2]) for r in rows]
    pitch = [r[3] for r in rows]
    return {"airspeed": max(kt), "vertical speed": max(fps), "pitch swing": max(pitch) - min(pitch)}, len(rows)


def main():
    if len(sys.argv) not in (3, 4) or sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        sys.exit(0 if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help") else 2)
    jsbsim, scratch = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) == 4 else 3.0
    scripts = list(ground_starts())
    if not scripts:
        print("ground-rest: no script starts on the ground; the search for them is broken")
        sys.exit(1)
    moving = []
    for script in scripts:
        peak, samples = fly(jsbsim, scratch, script, seconds)
        print(f"ground-rest: {script}: first {seconds:g} s ({samples} steps): peak airspeed {peak['airspeed']:.2f} kt, "
              f"vertical speed {peak['vertical speed']:.2f} ft/s, pitch swing {peak['pitch swing']:.2f} deg")
        over = [f"{k} {peak[k]:.2f} (at most {LIMITS[k]:g})" for k in LIMITS if peak[k] > LIMITS[k]]
        if over:
            moving.append(f"{script}: moves before anything is touched: " + ", ".join(over))
    if moving:
        print("ground-rest: FAIL\n  " + "\n  ".join(moving) +
              f"\n  The starting height and pitch in {AIRCRAFT}/ground.xml say how they follow from the masses and the gear.")
        sys.exit(1)


if __name__ == "__main__":
    main()
