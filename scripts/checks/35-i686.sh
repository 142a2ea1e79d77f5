# The module's code as 32-bit x86, run. The simulator's i686 DLL cannot run on
# these machines; the same source built as 32-bit Linux code (the linux32
# preset: 32-bit pointers, the DLL's record layout and floating-point
# settings) runs under qemu-i386 and must write the very trace the x86-64
# build writes, line for line: for every demo and example scenario, and for a
# sweep of scenarios made here from the variables and mouse areas the module
# has (every variable at hostile values; every variable at random values, with
# decimals, where a truncation can land on a boundary). It must also list the
# gauges as the x86-64 build does.
#   I686_REFERENCE=build/other scripts/checks/35-i686.sh   compares with another x86-64 build
set -euo pipefail
cd "$(dirname "$0")/../.."
ref=${I686_REFERENCE:-build/default}
build=build/linux32
kept=$build/i686-differences

fail() {
    echo "35-i686: $*"
    exit 1
}
command -v qemu-i386-static >/dev/null || fail "qemu-i386-static is missing (scripts/setup.sh installs qemu-user-static)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo 'int main() { return 0; }' >"$work/probe.cpp"
gcc -m32 -x c "$work/probe.cpp" -o "$work/probe-c" 2>/dev/null ||
    fail "gcc cannot build 32-bit x86 programs (scripts/setup.sh installs gcc-multilib)"
g++ -m32 "$work/probe.cpp" -o "$work/probe-cxx" 2>/dev/null ||
    fail "g++ cannot build 32-bit x86 programs (scripts/setup.sh installs g++-multilib)"
[ -x "$ref/panelhost/panelhost" ] && [ -e "$ref/libcockpit.so" ] ||
    fail "no x86-64 build to compare with in $ref (scripts/test.sh builds it first; or set I686_REFERENCE)"

# The record pins bite: with the i386 Linux ABI's 4-byte doubles inside
# records (no -malign-double) host/panel.h must not compile.
if g++ -m32 -msse2 -mfpmath=sse -std=c++20 -I. -fsyntax-only host/panel.cpp 2>"$work/abi.txt"; then
    fail "host/panel.h compiles for i386 without -malign-double: host/panel_layout.h no longer pins the records"
fi
echo "without -malign-double, $(grep -c 'static assertion failed' "$work/abi.txt") record size/offset pins fail, as they must"

cmake --preset linux32 >/dev/null
cmake --build --preset linux32 -j "$(nproc)"
for f in "$build/libcockpit.so" "$build/libcockpit_platform.so" "$build/panelhost/panelhost"; do
    # ELF class 1 (32-bit) at byte 4, machine 3 (i386) at byte 18.
    [ "$(od -An -tx1 -j4 -N1 "$f" | tr -d ' ')/$(od -An -tx1 -j18 -N2 "$f" | tr -d ' ')" = "01/0300" ] ||
        fail "$f is not 32-bit x86 code"
done

run32() { qemu-i386-static -L / "$build/panelhost/panelhost" "$@" --module "$build/libcockpit.so"; }
run64() { "$ref/panelhost/panelhost" "$@" --module "$ref/libcockpit.so"; }

run32 gauges --json >"$work/gauges.32.json"
run64 gauges --json >"$work/gauges.64.json"
"$ref/panelhost/panelhost" vars --json >"$work/vars.json"

# The sweep, seeded: every run flies the same scenarios.
mkdir "$work/sweep"
python3 scripts/lib/sweep_scenarios.py "$work/vars.json" "$work/gauges.64.json" "$work/sweep"

scenarios=(scenarios/demo/*.json scenarios/examples/*.json "$work"/sweep/*.json)
# Each scenario flown by both builds, side by side across the cores. A
# failure is written beside the traces and said, the first in scenario order,
# once all have landed.
source scripts/lib/side_by_side.sh
fly() {   # index, scenario
    local i=$1 s=$2
    run32 run "$s" --trace "$work/$i.32.jsonl" --sim-root "$build/sim" 2>"$work/$i.32.err" ||
        { echo "$s: the 32-bit panelhost failed under qemu-i386" >"$work/$i.failed"; cat "$work/$i.32.err" >>"$work/$i.failed"; return; }
    run64 run "$s" --trace "$work/$i.64.jsonl" --sim-root "$ref/sim" 2>"$work/$i.64.err" ||
        { echo "$s: the x86-64 panelhost failed" >"$work/$i.failed"; cat "$work/$i.64.err" >>"$work/$i.failed"; }
}
side_by_side fly "${scenarios[@]}"
for i in "${!scenarios[@]}"; do
    if [ -e "$work/$i.failed" ]; then
        tail -n +2 "$work/$i.failed"
        fail "$(head -1 "$work/$i.failed")"
    fi
done

rm -rf "$kept"
python3 - "$work" "$kept" "${scenarios[@]}" <<'PY'
import json, os, shutil, struct, sys

sys.path.insert(0, "scripts/lib")
import trace_compare

work, kept, scenarios = sys.argv[1], sys.argv[2], sys.argv[3:]

def handle(v):
    """The 32-bit handle a value carries in its low word, or None."""
    if not isinstance(v, float):
        return None
    word = struct.unpack("<Q", struct.pack("<d", v))[0]
    return word if 0 < word < 2**32 else None

class Compare:
    """Equal traces but for text handles: a string callback hands back its
    text variable's value, the handle of a text in the host's memory, an
    address that is the host's own. Both hosts place a scenario's texts in the
    same order in one block, so the handles must lie the same distance apart
    throughout a run."""
    def __init__(self):
        self.shift = None   # how far apart the two hosts' text memories lie
        self.handles = 0

    def same(self, a, b):
        ha, hb = handle(a), handle(b)
        if ha is None or hb is None:
            return False
        if self.shift is None:
            self.shift = hb - ha
        if hb - ha != self.shift:
            return False
        self.handles += 1
        return True

    def first_difference(self, a, b):
        return trace_compare.first_difference(a, b, "", self.same)

def walk(node):
    if isinstance(node, dict):
        yield node
        for v in node.values():
            yield from walk(v)
    elif isinstance(node, list):
        for v in node:
            yield from walk(v)

faults, lines, handles, read_by_handle = [], 0, 0, set()
for i, s in enumerate(scenarios):
    swept = not s.startswith("scenarios/")
    texts = {n["text"] for n in walk(json.load(open(s))) if set(n) == {"text"} and str(n["text"]).strip()}
    a = open(f"{work}/{i}.32.jsonl", encoding="latin-1").read().splitlines()
    b = open(f"{work}/{i}.64.jsonl", encoding="latin-1").read().splitlines()
    c = Compare()
    problems = [] if len(a) == len(b) else [f"the 32-bit trace has {len(a)} lines, the x86-64 trace {len(b)}"]
    differing = []
    for n, (x, y) in enumerate(zip(a, b), 1):
        d = None if x == y else c.first_difference(json.loads(x), json.loads(y))
        if d:
            differing.append((n, d))
        if texts and not swept:
            shown = [e.get("text", "") for e in walk(json.loads(x)) if e.get("kind") == "string"]
            read_by_handle |= {t for t in texts if any(t in text for text in shown)}
    if differing:
        n, (path, v32, v64) = differing[0]
        problems.append(f"trace line {n} differs first at {path.lstrip('.')}: 32-bit {json.dumps(v32)}, "
                        f"x86-64 {json.dumps(v64)} ({len(differing)} line(s) differ)")
    if problems and swept:
        # The generated scenario goes when the check ends: keep it to fly again.
        os.makedirs(kept, exist_ok=True)
        s = shutil.copy(s, kept)
    faults += [f"{s}: {p}" for p in problems]
    lines += min(len(a), len(b))
    handles += c.handles
    if not swept:
        note = f" ({c.handles} text handles matched by their place in the host's text memory)" if c.handles else ""
        print(f"  {s}: {min(len(a), len(b))} lines{note}")
print(f"  {sum(not s.startswith('scenarios/') for s in scenarios)} swept scenarios (hostile and random values)")

g32 = json.load(open(f"{work}/gauges.32.json"))
g64 = json.load(open(f"{work}/gauges.64.json"))
g32.pop("module", None)
g64.pop("module", None)
d = Compare().first_difference(g32, g64)
if d:
    faults.append(f"panelhost gauges --json differs first at {d[0].lstrip('.')}: 32-bit {json.dumps(d[1])}, "
                  f"x86-64 {json.dumps(d[2])}")

# The module finds a host text through the 32-bit handle in its variable:
# the 32-bit run must have shown the scenarios' texts.
if not read_by_handle:
    faults.append("no scenario text reached a string element in the 32-bit run: the text handles went unread")
else:
    print(f"texts read through their 32-bit handles: {', '.join(sorted(read_by_handle))}")

for f in faults:
    print(f"35-i686: {f}")
if faults:
    sys.exit(1)
print(f"{len(scenarios)} scenarios, {lines} trace lines ({handles} text handles among them) and the gauge list "
      "identical in 32-bit x86 and x86-64")
PY
