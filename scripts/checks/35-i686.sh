# The module's code as 32-bit x86, run. The simulator's i686 DLL cannot run on
# these machines; the same source built as 32-bit Linux code (the linux32
# preset: 32-bit pointers, the DLL's record layout and floating-point
# settings) runs under qemu-i386 and must write, for every demo and example
# scenario, the very trace the x86-64 build writes, line for line; and list
# the gauges as the x86-64 build does.
#   I686_REFERENCE=build/other scripts/checks/35-i686.sh   compares with another x86-64 build
set -euo pipefail
cd "$(dirname "$0")/../.."
ref=${I686_REFERENCE:-build/default}
build=build/linux32

fail() {
    echo "35-i686: $*"
    exit 1
}
command -v qemu-i386-static >/dev/null || fail "qemu-i386-static is missing (scripts/setup.sh installs qemu-user-static)"
probe=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$probe" "$work"' EXIT
echo 'int main() { return 0; }' >"$probe/p.cpp"
gcc -m32 -x c "$probe/p.cpp" -o "$probe/c" 2>/dev/null || fail "gcc cannot build 32-bit x86 programs (scripts/setup.sh installs gcc-multilib)"
g++ -m32 "$probe/p.cpp" -o "$probe/cxx" 2>/dev/null || fail "g++ cannot build 32-bit x86 programs (scripts/setup.sh installs g++-multilib)"
[ -x "$ref/panelhost/panelhost" ] && [ -e "$ref/libcockpit.so" ] ||
    fail "no x86-64 build to compare with in $ref (scripts/test.sh builds it first; or set I686_REFERENCE)"

# The record pins bite: with the i386 Linux ABI's 4-byte doubles inside
# records (no -malign-double) host/panel.h must not compile.
if g++ -m32 -msse2 -mfpmath=sse -std=c++20 -I. -fsyntax-only host/panel.cpp 2>"$probe/abi.txt"; then
    fail "host/panel.h compiles for i386 without -malign-double: host/panel_layout.h no longer pins the records"
fi
pins=$(grep -c 'static assertion failed' "$probe/abi.txt" || true)
echo "without -malign-double, $pins record size/offset pins fail as they must"

cmake --preset linux32 >/dev/null
cmake --build --preset linux32 -j "$(nproc)"
for f in "$build/libcockpit.so" "$build/panelhost/panelhost"; do
    file -L "$f" | grep -q 'ELF 32-bit LSB.*Intel 80386' || fail "$f is not 32-bit x86 code: $(file -L "$f")"
done

run32() { qemu-i386-static -L / "$build/panelhost/panelhost" "$@" --module "$build/libcockpit.so"; }
run64() { "$ref/panelhost/panelhost" "$@" --module "$ref/libcockpit.so"; }

scenarios=(scenarios/demo/*.json scenarios/examples/*.json)
for s in "${scenarios[@]}"; do
    n=$(basename "$s" .json)
    run32 run "$s" --trace "$work/$n.32.jsonl" --sim-root "$build/sim" 2>"$work/$n.32.err" ||
        { cat "$work/$n.32.err"; fail "$s: the 32-bit panelhost failed under qemu-i386"; }
    run64 run "$s" --trace "$work/$n.64.jsonl" --sim-root "$ref/sim" 2>"$work/$n.64.err" ||
        { cat "$work/$n.64.err"; fail "$s: the x86-64 panelhost failed"; }
done
run32 gauges --json >"$work/gauges.32.json"
run64 gauges --json >"$work/gauges.64.json"

python3 - "$work" "${scenarios[@]}" <<'EOF'
import json, struct, sys

work, scenarios = sys.argv[1], sys.argv[2:]

def handle(v):
    """The 32-bit handle a value carries in its low word, or None."""
    if not isinstance(v, float):
        return None
    word = struct.unpack("<Q", struct.pack("<d", v))[0]
    return word if 0 < word < 2**32 else None

class Compare:
    def __init__(self):
        self.shift = None   # where the two hosts' text memories lie apart
        self.handles = 0

    def first_difference(self, a, b, path):
        if isinstance(a, dict) and isinstance(b, dict):
            for k in list(a) + [k for k in b if k not in a]:
                if k not in a or k not in b:
                    return f"{path}.{k}", a.get(k, "(none)"), b.get(k, "(none)")
                d = self.first_difference(a[k], b[k], f"{path}.{k}")
                if d:
                    return d
            return None
        if isinstance(a, list) and isinstance(b, list):
            for i, (x, y) in enumerate(zip(a, b)):
                d = self.first_difference(x, y, f"{path}[{i}]")
                if d:
                    return d
            return None if len(a) == len(b) else (f"{path} (length)", len(a), len(b))
        if type(a) is type(b) and a == b:
            return None
        # A string callback hands back its text variable's value: the handle of
        # a text in the host's memory, an address that is the host's own. Both
        # hosts place the scenario's texts in the same order in one block, so
        # the handles must lie the same distance apart throughout a run.
        ha, hb = handle(a), handle(b)
        if ha is not None and hb is not None:
            if self.shift is None:
                self.shift = hb - ha
            if hb - ha == self.shift:
                self.handles += 1
                return None
        return path, a, b

def scenario_texts(node):
    """The host texts a scenario sets ({"text": ...} values)."""
    if isinstance(node, dict):
        if set(node) == {"text"} and isinstance(node["text"], str):
            yield node["text"]
        for v in node.values():
            yield from scenario_texts(v)
    elif isinstance(node, list):
        for v in node:
            yield from scenario_texts(v)

def shown_texts(node):
    if isinstance(node, dict):
        if node.get("kind") == "string":
            yield node.get("text", "")
        for v in node.values():
            yield from shown_texts(v)
    elif isinstance(node, list):
        for v in node:
            yield from shown_texts(v)

faults, lines, read_by_handle = [], 0, set()
for s in scenarios:
    texts = {t for t in scenario_texts(json.load(open(s))) if t.strip()}
    name = s.rsplit("/", 1)[-1][: -len(".json")]
    a = open(f"{work}/{name}.32.jsonl", encoding="latin-1").read().splitlines()
    b = open(f"{work}/{name}.64.jsonl", encoding="latin-1").read().splitlines()
    c = Compare()
    if len(a) != len(b):
        faults.append(f"{s}: the 32-bit trace has {len(a)} lines, the x86-64 trace {len(b)}")
    differing = []
    for i, (x, y) in enumerate(zip(a, b), 1):
        d = None if x == y else c.first_difference(json.loads(x), json.loads(y), "")
        if d:
            differing.append((i, d))
        if texts:
            shown = set(shown_texts(json.loads(x)))
            read_by_handle |= {t for t in texts if any(t in text for text in shown)}
    lines += min(len(a), len(b))
    if differing:
        i, (path, v32, v64) = differing[0]
        faults.append(f"{s}: trace line {i} differs first at {path.lstrip('.')}: 32-bit {json.dumps(v32)}, "
                      f"x86-64 {json.dumps(v64)} ({len(differing)} line(s) differ)")
    note = f", {c.handles} text handle(s) matched by their place in the host's text memory" if c.handles else ""
    print(f"  {s}: {min(len(a), len(b))} lines{note}")

g32 = json.load(open(f"{work}/gauges.32.json"))
g64 = json.load(open(f"{work}/gauges.64.json"))
g32.pop("module", None)
g64.pop("module", None)
d = Compare().first_difference(g32, g64, "")
if d:
    faults.append(f"panelhost gauges --json differs first at {d[0].lstrip('.')}: 32-bit {json.dumps(d[1])}, "
                  f"x86-64 {json.dumps(d[2])}")

# The module finds a host text through the 32-bit handle in its variable:
# the 32-bit run must have shown some of the scenarios' texts.
if not read_by_handle:
    faults.append("no scenario text reached a string element in the 32-bit run: the text handles went unread")
else:
    print(f"texts read through their 32-bit handles: {', '.join(sorted(read_by_handle))}")

for f in faults:
    print(f"35-i686: {f}")
if faults:
    sys.exit(1)
print(f"{len(scenarios)} scenarios, {lines} trace lines and the gauge list identical in 32-bit x86 and x86-64")
EOF
