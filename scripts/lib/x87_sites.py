#!/usr/bin/env python3
"""Finds the x87 arithmetic the i686 module would run.

usage: x87_sites.py MODULE.dll OBJECT_DIR

The module is built for SSE2 arithmetic; what still reaches the x87 unit
computes at whatever precision the host left in the x87 control word (the
simulator's Direct3D leaves 24 bits). This disassembles MODULE.dll
(i686-w64-mingw32-objdump -d), takes as the module's own code every function
defined in the object files under OBJECT_DIR, follows every direct call, jump
and function address from there into the rest of the DLL (the statically
linked compiler runtime), and lists each reached function that holds an x87
arithmetic instruction, with the instructions and one chain of calls from the
module's own code that reaches it. Calls made by a function of the module's
own that loads the x87 control word itself (fldcw: it sets the precision it
needs and restores the host's) are not followed. Loads and stores (fld, fstp: the calling
convention's f64 results travel in st(0)), comparisons, fchs and fabs are
exact at any precision and are not listed.

Exit status 0 when there is none, 1 (having named each function) otherwise.
"""
import bisect
import collections
import glob
import os
import re
import subprocess
import sys

# Instructions whose result is rounded to the precision control's width.
ARITHMETIC = re.compile(
    r"^f(i?(add|sub|subr|mul|div|divr)|sqrt|sin|cos|sincos|ptan|patan|2xm1|yl2x|yl2xp1|scale|rndint|prem1?|xtract)"
    r"[pslt]?$")

FUNCTION = re.compile(r"^([0-9a-f]+) <(.+)>:$")
INSTRUCTION = re.compile(r"^\s*([0-9a-f]+):\s+(\S+)\s*(.*)$")
# A branch's target ("call 6bc5b480 <_pow>") or an address as an immediate.
ADDRESS = re.compile(r"(?:^|[\s$,(])(?:0x)?([0-9a-f]{8})\b")


def disassemble(dll):
    """The DLL's functions by start address: name and instructions. Several
    pieces may share a section symbol's name (.text): each is its own."""
    out = subprocess.run(["i686-w64-mingw32-objdump", "-d", "--no-show-raw-insn", dll], check=True,
                         capture_output=True, text=True).stdout
    functions, current = {}, None
    for line in out.splitlines():
        m = FUNCTION.match(line)
        if m:
            current = int(m.group(1), 16)
            functions[current] = (m.group(2), [])
            continue
        m = INSTRUCTION.match(line)
        if m and current is not None:
            functions[current][1].append((m.group(2), m.group(3)))
    return functions


def own_functions(object_dir):
    objects = glob.glob(os.path.join(object_dir, "**", "*.obj"), recursive=True)
    if not objects:
        sys.exit(f"x87_sites: no object files under {object_dir}: build the win32 preset first")
    out = subprocess.run(["i686-w64-mingw32-nm", "--defined-only", *objects], check=True, capture_output=True,
                         text=True).stdout
    # Section symbols (.text, .text$name) name places, not functions.
    return {parts[2] for parts in (l.split() for l in out.splitlines())
            if len(parts) == 3 and parts[1] in "Tt" and not parts[2].startswith(".")}


def demangle(names):
    out = subprocess.run(["i686-w64-mingw32-c++filt", "-_"], input="\n".join(names), check=True,
                         capture_output=True, text=True).stdout.splitlines()
    return dict(zip(names, out))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[2])
    dll, object_dir = sys.argv[1], sys.argv[2]
    functions = disassemble(dll)
    starts = sorted(functions)
    own_names = own_functions(object_dir)
    own = {a for a, (name, _) in functions.items() if name in own_names}
    if not own:
        sys.exit(f"x87_sites: none of the functions in {object_dir}'s objects is in {dll}")

    def containing(address):
        i = bisect.bisect_right(starts, address) - 1
        return starts[i] if i >= 0 else None

    def callees(f):
        found = set()
        for _, operands in functions[f][1]:
            for a in ADDRESS.findall(operands):
                g = containing(int(a, 16))
                if g is not None and g != f and (g == int(a, 16) or "<" in operands):
                    found.add(g)
        return found

    # Breadth first from the module's own code: the chain that reaches each.
    # A function of the module's own that loads the control word itself
    # (fldcw) holds a precision of its choosing for what it calls: those
    # calls are not followed, and it is named as guarded.
    guarded = sorted(f for f in own if any(m == "fldcw" for m, _ in functions[f][1]))
    reached_by = {f: None for f in own}
    queue = collections.deque(sorted(own))
    while queue:
        f = queue.popleft()
        if f in guarded:
            continue
        for g in sorted(callees(f)):
            if g not in reached_by:
                reached_by[g] = f
                queue.append(g)

    sites = {}
    for f in reached_by:
        used = collections.Counter(m for m, _ in functions[f][1] if ARITHMETIC.match(m))
        if used:
            sites[f] = used
    raw = {f: functions[f][0] for f in reached_by}
    plain = demangle(sorted(set(raw.values())))
    names = {f: plain[n] + (f" at {f:08x}" if n.startswith(".") else "") for f, n in raw.items()}
    print(f"x87_sites: {len(own)} functions of the module's own code, {len(reached_by) - len(own)} runtime "
          f"functions they reach, in {os.path.basename(dll)}")
    for f in guarded:
        print(f"x87_sites: {names[f]} sets the x87 precision itself for what it calls")
    for f in sorted(sites, key=lambda f: names[f]):
        chain, g = [], f
        while g is not None:
            chain.append(names[g])
            g = reached_by[g]
        where = "the module's own code" if f in own else "the runtime"
        ops = ", ".join(f"{m} x{n}" for m, n in sorted(sites[f].items()))
        print(f"x87 arithmetic in {names[f]} ({where}): {ops}")
        if len(chain) > 1:
            print(f"  reached from: {' <- '.join(chain[1:])}")
    if sites:
        sys.exit(1)
    print("x87_sites: no x87 arithmetic in the module's code or in what it calls")


if __name__ == "__main__":
    main()
