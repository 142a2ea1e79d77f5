#!/usr/bin/env python3
"""Mutation run: plants faults in the product code and tells which the tests miss.

Each mutant is one small change to one line of module/, host/, sound/,
platform/, gauges/ or panelhost/ (never tests/): a comparison or a logic
operator flipped, an arithmetic operator swapped, a constant off by one, a
statement deleted, a condition negated, two rows of a table swapped. The
mutants are drawn at random with a seed that the run prints, so a run can be
repeated exactly (--seed). Files no Linux build compiles (the Windows
hosts, panelhost/web/ which only emscripten builds) are left out of the draw;
beside the verdicts (results-SEED.jsonl.draw) the run notes what its draw
left out, so that --resume draws the same mutants after that list changed.

The tree is never changed where you run this: each of --jobs workers gets its
own copy of the tree (the files git knows of, as they are now, committed or
not) and its own build folder under /tmp/mutate-work/worker-K (--workdir),
configured with the default preset's options and kept for the next run. A worker writes the mutant into its
copy, rebuilds incrementally, runs the tests that exercise the mutated file
(ctest by label, plus the numbered checks mapped below where they are cheap)
and writes the file back byte for byte, whatever happened, Ctrl-C included.

A mutant is killed when a test fails (or runs past --timeout), survives when
all pass, and is not compiled when the build refuses it. With --sanitizers a
survivor is tested again the way the test command's sanitizer run tests it
(AddressSanitizer and UndefinedBehaviorSanitizer, the asan preset, in the
worker's copy): an overrun or an out-of-range conversion that the default
build cannot show is killed there, "caught by the sanitizer tests". A
survivor that cannot change behaviour is listed in scripts/mutate-equivalent.tsv with the
reason; the report counts it apart. So does a survivor in code built for
processor features this machine lacks (AVX-512 loops on an AVX2 machine):
"not run", neither caught nor missed here.

    scripts/mutate.py --count 300 --jobs 3            # a fresh seed, printed
    scripts/mutate.py --seed 1234 --area sound,host   # repeat a run's draw, two areas
    scripts/mutate.py --seed 1234 --list              # the draw only, nothing built
    # a run's survivors in two areas tested again, under the sanitizers too:
    scripts/mutate.py --seed 1234 --resume --retest-survivors --survivors-only
        --sanitizers --area module,platform

Slow (minutes to hours): not part of the test command. ccache, when installed,
makes the workers' first builds and every restore almost free.
"""

import argparse
import collections
import dataclasses
import fcntl
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
AREAS = ["gauges", "module", "sound", "platform", "host", "panelhost"]
EQUIVALENT_FILE = os.path.join("scripts", "mutate-equivalent.tsv")

# Built only by the Windows presets, whose checks take many minutes: a
# mutant there would survive the Linux tests unseen, so none is planted.
# host/panel_layout.h checks the records' layout at compile time, and only in 32-bit builds.
NOT_MUTATED = [r"^platform/win32/", r"^panelhost/system/win32", r"^module/dll_entry\.cpp$",
               r"^panelhost/serve/page/", r"^host/panel_layout\.h$"]
# Built only by the WebAssembly preset (emscripten): the default build never compiles it, so a
# mutant there is never built and would pass as a survivor. Left out of the draws made since; a
# run drawn before keeps it in its draw when resumed (its verdicts are of that draw), and a mutant
# of it counts as not compiled.
NOT_BUILT = [r"^panelhost/web/"]

# Which tests exercise a file: the first pattern that matches its path gives
# the ctest labels (tests/<label>/) and the numbered checks to run. Product
# code shared by every gauge is run against everything.
# The areas are tests/CMakeLists.txt's COCKPIT_TEST_AREAS, read from there so
# that a new folder of tests is run here too.
def test_areas():
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "CMakeLists.txt")) as f:
        found = re.search(r"set\(COCKPIT_TEST_AREAS\s+([^)]*)\)", f.read())
    if not found:
        sys.exit("mutate: tests/CMakeLists.txt sets no COCKPIT_TEST_AREAS: the test areas cannot be found")
    return found.group(1).split()


ALL_LABELS = test_areas()
TESTS_FOR = [
    (r"^gauges/attitude/", ["attitude", "e2e", "render", "sweep", "soak"], []),
    (r"^gauges/autopilot/", ["autopilot", "e2e", "render", "sweep", "soak", "flight"], []),
    (r"^gauges/clock/", ["clock", "e2e", "render", "sweep", "soak"], []),
    (r"^gauges/gpws/", ["gpws", "e2e", "render", "sweep", "soak", "sound", "flight"], []),
    (r"^gauges/navigation/", ["navigation", "e2e", "render", "sweep", "soak", "flight"], []),
    (r"^gauges/systems/", ["systems", "engine", "e2e", "render", "sweep", "soak", "flight"], []),
    (r"^sound/", ["sound", "gpws", "e2e", "frame", "serve"], []),
    (r"^platform/posix/(posix_audio|posix_sound|wave_decode)", ["sound", "gpws", "e2e", "frame", "serve"], []),
    (r"^panelhost/render/", ["render", "art", "e2e", "serve", "frame"], []),
    (r"^panelhost/serve/", ["serve", "e2e"], []),
    # Flying JSBSim held, its socket and the counts it flies: only the
    # closed-loop flights, with JSBSim itself, go through them.
    (r"^panelhost/flight/(flight_run|jsbsim_input)", ["flight", "e2e", "serve"], ["57-flight", "58-closed-loop"]),
    (r"^panelhost/flight/", ["flight", "e2e", "serve"], ["57-flight"]),
    (r"^panelhost/", ALL_LABELS, []),
    (r".", ALL_LABELS, []),
]


def tests_for(path):
    for pattern, labels, checks in TESTS_FOR:
        if re.search(pattern, path):
            return labels, checks
    return ALL_LABELS, []


def relocated(m):
    """The mutant where its lines are now: where they were, or else the one place of its file that
    holds them; None when gone, or moved and standing in two places."""
    try:
        with open(os.path.join(ROOT, m.path), encoding="utf-8") as f:
            lines = f.read().split("\n")
    except OSError:
        return None
    at = [i for i in range(len(lines) - m.span + 1) if "\n".join(lines[i:i + m.span]) == m.before]
    if m.line - 1 in at:    # still where it was (the same lines may stand elsewhere in the file too)
        return m
    return dataclasses.replace(m, line=at[0] + 1) if len(at) == 1 else None


def area_of(path):
    return path.split("/", 1)[0]


# ---------------------------------------------------------------------------
# Mutants


@dataclasses.dataclass
class Mutant:
    path: str
    line: int           # 1-based
    operator: str
    before: str         # the line(s) as they are
    after: str          # the line(s) as the mutant has them
    span: int = 1       # lines replaced (2 for a swapped pair of rows)
    change: str = ""    # what changed, for people: "a < b  ->  a >= b"

    def key(self):
        return (self.path, self.line, self.change)


COMPARISONS = {" < ": [" >= ", " <= "], " > ": [" <= ", " >= "], " <= ": [" > ", " < "],
               " >= ": [" < ", " > "], " == ": [" != "], " != ": [" == "]}
LOGIC = {" && ": " || ", " || ": " && "}
ARITHMETIC = {" + ": " - ", " - ": " + ", " * ": " / ", " / ": " * ",
              " += ": " -= ", " -= ": " += ", " *= ": " /= ", " /= ": " *= "}
NUMBER = re.compile(r"(?<![\w.])(0x[0-9a-fA-F]+|\d+\.\d+|\d+)([uUlLfF]*)(?![\w.])")
STATEMENT = re.compile(
    r"^\s*(\+\+|--)?[A-Za-z_][\w:]*(\s*(\.|->)\s*\w+|\[[^\]]*\])*\s*(=(?!=)|\+=|-=|\*=|/=|\|=|&=|\^=|<<=|>>=|\(|\+\+|--).*;\s*(//.*)?$")
NOT_STATEMENT_START = re.compile(
    r"^\s*(return|break|continue|case|default|goto|static_assert|using|typedef|namespace|template|"
    r"const|constexpr|static|auto|struct|class|enum|if|for|while|switch|else|do)\b")
# A macro in capitals at the start of a statement checks a layout at compile time: deleting it
# changes nothing that runs.
COMPILE_TIME = re.compile(r"^\s*[A-Z][A-Z0-9_]+\(")
CONDITION = re.compile(r"\b(if|while)\s*\(")
ROW = re.compile(r"^(\s*)(\{.*\}|[A-Za-z_]\w*\(.*\)),?\s*(//.*)?$")


def code_part(line):
    """The line with string and character literals blanked and any // comment cut, same length."""
    out, i, quote = [], 0, None
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\" and i + 1 < len(line):
                out.append("  ")
                i += 2
                continue
            out.append(" " if c != quote else c)
            if c == quote:
                quote = None
        elif c in "\"'":
            quote = c
            out.append(c)
        elif line.startswith("//", i):
            break
        else:
            out.append(c)
        i += 1
    return "".join(out)


def comment_lines(lines):
    """Indexes of lines inside /* */ comments or preprocessor directives, not to be mutated."""
    skip, inside = set(), False
    for i, line in enumerate(lines):
        stripped = line.strip()
        if inside:
            skip.add(i)
            if "*/" in line:
                inside = False
            continue
        if stripped.startswith("/*"):
            skip.add(i)
            inside = "*/" not in stripped
            continue
        if stripped.startswith("#") or stripped.startswith("//") or stripped.startswith("*"):
            skip.add(i)
        # The lines of a macro continued with a backslash, and compile-time assertions: a mutant
        # there either does not compile or changes nothing that runs.
        if i > 0 and lines[i - 1].rstrip().endswith("\\") and (i - 1) in skip:
            skip.add(i)
        if stripped.startswith("static_assert"):
            skip.add(i)
    return skip


def matching_paren(text, open_at):
    depth = 0
    for j in range(open_at, len(text)):
        if text[j] == "(":
            depth += 1
        elif text[j] == ")":
            depth -= 1
            if depth == 0:
                return j
    return -1


def mutants_of_line(path, number, line, code):
    found = []

    def at(op, start, length, replacement, operator):
        after = line[:start] + replacement + line[start + length:]
        found.append(Mutant(path, number, operator, line, after,
                            change=f"{line[start:start + length].strip()} -> {replacement.strip()}"
                                   f"  in: {line.strip()}"))

    for table, operator in ((COMPARISONS, "comparison"), (LOGIC, "logic"), (ARITHMETIC, "arithmetic")):
        for op, replacements in table.items():
            for m in re.finditer(re.escape(op), code):
                near = code[max(0, m.start() - 2):m.end() + 2]
                if operator == "arithmetic" and '"' in near:
                    continue    # text joined to text: a "-" there only fails to compile
                for r in (replacements if isinstance(replacements, list) else [replacements]):
                    flipped = code[:m.start()] + r + code[m.end():]
                    if operator == "logic" and " && " in flipped and " || " in flipped and not (
                            " && " in code and " || " in code):
                        continue    # && and || mixed without parentheses: the build refuses it
                    at(op, m.start(), len(op), r, operator)
    for m in NUMBER.finditer(code):
        text, suffix = m.group(1), m.group(2)
        if text.startswith("0x"):
            value = int(text, 16)
            new = [hex(value + 1)] + ([hex(value - 1)] if value else [])
        elif "." in text:
            new = [repr(float(text) + 1.0)]
        else:
            value = int(text)
            new = [str(value + 1)] + ([str(value - 1)] if value else [])
        for n in new:
            at(text, m.start(1), len(text), n, "constant")
    if (STATEMENT.match(code) and not NOT_STATEMENT_START.match(code) and not COMPILE_TIME.match(code)
            and code.count("(") == code.count(")")):
        indent = line[:len(line) - len(line.lstrip())]
        found.append(Mutant(path, number, "delete", line, indent + ";",
                            change=f"deleted: {line.strip()}"))
    for m in CONDITION.finditer(code):
        open_at = m.end() - 1
        close = matching_paren(code, open_at)
        if close < 0:
            continue
        after = line[:open_at + 1] + "!(" + line[open_at + 1:close] + ")" + line[close:]
        found.append(Mutant(path, number, "negate", line, after,
                            change=f"negated: {line[m.start():close + 1].strip()}"))
    return found


def mutants_of_file(path, text):
    lines = text.split("\n")
    skip = comment_lines(lines)
    found = []
    for i, line in enumerate(lines):
        if i in skip:
            continue
        code = code_part(line)
        if not code.strip():
            continue
        found += mutants_of_line(path, i + 1, line, code)
    # Two neighbouring rows of a table, swapped.
    for i in range(len(lines) - 1):
        if i in skip or i + 1 in skip:
            continue
        a, b = ROW.match(code_part(lines[i])), ROW.match(code_part(lines[i + 1]))
        if not a or not b or a.group(1) != b.group(1) or lines[i].strip() == lines[i + 1].strip():
            continue
        ra, rb = lines[i].rstrip().rstrip(","), lines[i + 1].rstrip().rstrip(",")
        if "//" in ra or "//" in rb:
            continue
        ca = "," if lines[i].rstrip().endswith(",") else ""
        cb = "," if lines[i + 1].rstrip().endswith(",") else ""
        after = rb + ca + "\n" + ra + cb
        found.append(Mutant(path, i + 1, "swap-rows", lines[i] + "\n" + lines[i + 1], after, span=2,
                            change=f"rows swapped: {lines[i].strip()} <-> {lines[i + 1].strip()}"))
    return found


def tracked_files():
    out = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "-z"], cwd=ROOT,
                         check=True, capture_output=True).stdout.decode()
    return sorted(p for p in out.split("\0") if p)


def product_files(areas, not_drawn=NOT_BUILT):
    files = []
    for p in tracked_files():
        if area_of(p) not in areas or not re.search(r"\.(cpp|h)$", p):
            continue
        if any(re.search(n, p) for n in NOT_MUTATED + list(not_drawn)):
            continue
        if os.path.isfile(os.path.join(ROOT, p)):
            files.append(p)
    return files


def areas_of_verdicts(results):
    """The areas a run's verdicts stand in, for a run whose draw file does not name its areas (one
    written before it did): what it was drawn in, as near as can be told."""
    seen = set()
    with open(results, encoding="utf-8") as f:
        for raw in f:
            seen.add(area_of(read_verdict(raw)[0].path))
    return [a for a in AREAS if a in seen]


def draw_file(results):
    """Beside a run's verdicts: the files its draw left out, so that the run resumed draws the same
    mutants however the list of files left out has changed since."""
    return results + ".draw"


def draw(seed, count, areas, not_drawn=NOT_BUILT):
    """count mutants drawn with seed: every area gets a share (at least a fifteenth of the count,
    or all it has), the rest drawn in proportion to each area's mutants. not_drawn: the files left
    out as the run was first drawn (see draw_file)."""
    by_area = collections.defaultdict(list)
    for p in product_files(areas, not_drawn):
        with open(os.path.join(ROOT, p), encoding="utf-8") as f:
            by_area[area_of(p)] += mutants_of_file(p, f.read())
    total = sum(len(v) for v in by_area.values())
    floor = max(1, count // 15)
    share = {a: min(len(v), floor) for a, v in by_area.items()}
    rest = count - sum(share.values())
    for a, v in by_area.items():
        share[a] = min(len(v), share[a] + round(rest * len(v) / total))
    # Within an area each pick first draws an operator, then a place for it, so that the many
    # constants of the tables do not crowd out the comparisons, deletions and conditions.
    chosen = []
    for a in sorted(by_area):
        rng = random.Random(f"{seed}-{a}")     # one area's draw does not move when another's code changes
        by_operator = collections.defaultdict(list)
        for m in by_area[a]:
            by_operator[m.operator].append(m)
        for _ in range(share[a]):
            operator = rng.choice(sorted(o for o, v in by_operator.items() if v))
            sites = by_operator[operator]
            chosen.append(sites.pop(rng.randrange(len(sites))))
    random.Random(seed).shuffle(chosen)
    return chosen[:count] if len(chosen) > count else chosen, {a: len(v) for a, v in by_area.items()}


# ---------------------------------------------------------------------------
# Equivalent mutants: scripts/mutate-equivalent.tsv, reviewed by people.
# Columns: file, line, change (as the report prints it), reason. A row also
# matches the same change on another line of the file (the code above moved).


def load_equivalent():
    rows = {}
    path = os.path.join(ROOT, EQUIVALENT_FILE)
    if not os.path.exists(path):
        return rows
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            if not raw.strip() or raw.startswith("#"):
                continue
            cols = raw.rstrip("\n").split("\t")
            if len(cols) != 4 or not cols[1].isdigit() or not cols[3].strip():
                sys.exit(f"{EQUIVALENT_FILE}:{n}: want four tab-separated columns: file, line, change, reason")
            rows[(cols[0], int(cols[1]), cols[2])] = cols[3]
    return rows


def stale_equivalent_rows():
    """The rows of the equivalent list that no longer name a mutant of the tree: their file is gone,
    is no longer drawn, or has no such change on any line (the code was rewritten). Such a row
    marks nothing, and a mutant it once marked, changed with the code, is reviewed anew."""
    path = os.path.join(ROOT, EQUIVALENT_FILE)
    if not os.path.exists(path):
        return []
    drawn = set(product_files(AREAS))
    changes, stale = {}, []
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            if not raw.strip() or raw.startswith("#"):
                continue
            file, _, change = raw.rstrip("\n").split("\t")[:3]
            if file not in drawn:
                why = "is gone" if not os.path.exists(os.path.join(ROOT, file)) else "is not drawn"
                stale.append(f"{EQUIVALENT_FILE}:{n}: {file} {why}: drop the row")
                continue
            if file not in changes:
                with open(os.path.join(ROOT, file), encoding="utf-8") as src:
                    changes[file] = {m.change for m in mutants_of_file(file, src.read())}
            if change not in changes[file]:
                stale.append(f"{EQUIVALENT_FILE}:{n}: {file} has no such change any more: "
                             f"review the row against the code as it is, then mend or drop it")
    return stale


def equivalent_reason(rows, m):
    if m.key() in rows:
        return rows[m.key()]
    for (path, _, change), reason in rows.items():
        if path == m.path and change == m.change:
            return reason
    return None


# ---------------------------------------------------------------------------
# Workers


# What the sanitizer tests made of a mutant the default build's tests let through, in its line of
# the results (the field "sanitizers").
SANITIZERS_CAUGHT = "caught by the sanitizer tests"
SANITIZERS_PASSED = "passed the sanitizer tests too"


class Stopped(Exception):
    pass


class Worker:
    def __init__(self, base, k, build_jobs, timeout, log, sanitizers=False, sanitizer_timeout=600):
        self.dir = os.path.join(base, f"worker-{k}")
        self.k = k
        self.jobs = build_jobs
        self.timeout = timeout
        self.log = log
        self.sanitizers = sanitizers   # a survivor is tested again in the copy's sanitizer build
        self.sanitizer_timeout = sanitizer_timeout
        self.proc = None
        self.pending = None     # (path, original bytes) while a mutant is in the copy
        self.stopping = False

    def run(self, cmd, timeout, env=None):
        """Runs cmd in the copy in its own process group; (status, output); status None: timed out."""
        if self.stopping:
            raise Stopped()
        e = dict(os.environ)
        e.update(env or {})
        self.proc = subprocess.Popen(cmd, cwd=self.dir, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     start_new_session=True, env=e, shell=isinstance(cmd, str))
        try:
            out, _ = self.proc.communicate(timeout=timeout)
            return self.proc.returncode, out.decode(errors="replace")
        except subprocess.TimeoutExpired:
            self.kill()
            out, _ = self.proc.communicate()
            return None, out.decode(errors="replace")
        finally:
            self.proc = None
            if self.stopping:
                raise Stopped()

    def kill(self):
        p = self.proc
        if p and p.poll() is None:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def prepare(self, files):
        """Brings the copy up to the tree (only files whose bytes differ are written, so that the
        build stays incremental and a file written back after a mutant is still rebuilt),
        configures and builds it, and runs the tests once unmutated."""
        for f in files:
            src, dst = os.path.join(ROOT, f), os.path.join(self.dir, f)
            if not os.path.isfile(src) or os.path.islink(src):
                continue
            with open(src, "rb") as fh:
                data = fh.read()
            if os.path.isfile(dst):
                with open(dst, "rb") as fh:
                    if fh.read() == data:
                        continue
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            with open(dst, "wb") as fh:
                fh.write(data)
            os.chmod(dst, os.stat(src).st_mode & 0o777)
        for preset in (["default"] + (["asan"] if self.sanitizers else [])):
            if preset == "asan":
                self.log(f"worker {self.k}: building the sanitizer tests in {self.dir}/build/asan "
                         f"(many minutes if it was never built there) and running them once")
            configure = ["cmake", "--preset", preset]
            if shutil.which("ccache"):
                configure.append("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
            for cmd in (configure, ["cmake", "--build", "--preset", preset, "-j", str(self.jobs)]):
                status, out = self.run(cmd, 3600, self.ccache_env())
                if status != 0:
                    raise RuntimeError(f"worker {self.k}: {' '.join(cmd)} failed:\n{out[-3000:]}")
            # The sanitizer build's tests are slower: more time each before one counts as hung.
            ctest = ["ctest", "--preset", preset, "-j", str(self.jobs), "--timeout", "600" if preset == "asan" else "300"]
            status, out = self.run(ctest, 3600, self.test_env(preset))
            if status != 0:
                # A test that fails once and passes when run again is flaky: said, and the run goes on
                # (a mutant it kills may then be counted killed wrongly).
                flaky = re.findall(r"\d+ - (\S+) \(", out)
                status, again = self.run(ctest + ["--rerun-failed"], 3600, self.test_env(preset))
                if status != 0:
                    raise RuntimeError(f"worker {self.k}: the {preset} tests fail before any mutant:\n{again[-3000:]}")
                self.log(f"worker {self.k}: warning: {preset} tests flaky before any mutant (failed, then passed): "
                         f"{', '.join(flaky)}")

    @staticmethod
    def test_env(preset):
        """What the test command's sanitizer run sets (scripts/checks/20-sanitizers.sh): the first
        overrun, leak or undefined conversion stops the test and fails it."""
        if preset != "asan":
            return None
        return {"ASAN_OPTIONS": "detect_leaks=1:abort_on_error=1",
                "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1"}

    def ccache_env(self):
        return {"CCACHE_BASEDIR": self.dir, "CCACHE_NOHASHDIR": "1",
                "CCACHE_DIR": os.path.join(os.path.dirname(self.dir), "ccache")}

    def restore(self):
        if self.pending:
            path, original = self.pending
            with open(path, "wb") as f:
                f.write(original)
            self.pending = None

    def test(self, m):
        """'killed', 'survived', 'not compiled' or 'error', what said so, and the fields the verdict
        adds to its line in the results (SANITIZERS: what the sanitizer tests made of a survivor)."""
        path = os.path.join(self.dir, m.path)
        with open(path, "rb") as f:
            original = f.read()
        text = original.decode("utf-8")
        lines = text.split("\n")
        if "\n".join(lines[m.line - 1:m.line - 1 + m.span]) != m.before:
            return "error", "the line is not as it was when drawn", {}
        if any(re.search(n, m.path) for n in NOT_BUILT):
            return "not compiled", "the default build does not compile this file", {}
        self.pending = (path, original)
        try:
            lines[m.line - 1:m.line - 1 + m.span] = m.after.split("\n")
            with open(path, "wb") as f:
                f.write("\n".join(lines).encode("utf-8"))
            labels, checks = tests_for(m.path)
            started = time.time()
            seen = self.tests_in("default", labels, self.timeout, started)
            if seen:
                return (*seen, {})
            for check in checks:
                left = max(30, self.timeout - (time.time() - started))
                status, out = self.run(["bash", f"scripts/checks/{check}.sh"], left)
                if status != 0:
                    return "killed", f"check {check} " + ("timed out" if status is None else "failed"), {}
            if not self.sanitizers:
                return "survived", "", {}
            # Undefined behaviour the default build cannot show (a conversion out of range, a write
            # past a buffer) is what the test command's sanitizer run is there to catch.
            seen = self.tests_in("asan", labels, self.sanitizer_timeout, time.time())
            if seen is None:
                return "survived", "", {"sanitizers": SANITIZERS_PASSED}
            verdict, detail = seen
            if verdict == "not compiled":
                return "survived", "", {"sanitizers": "the sanitizer build refused it"}
            if detail.endswith("ran past the timeout"):
                # It passed in time in the default build: a sanitizer build slower on a busy machine
                # is no fault seen.
                return "survived", "", {"sanitizers": "ran past --sanitizer-timeout: " + detail}
            return "killed", f"{SANITIZERS_CAUGHT}: {detail}", {"sanitizers": SANITIZERS_CAUGHT}
        finally:
            self.restore()

    def tests_in(self, preset, labels, timeout, started):
        """Builds the copy with preset and runs its tests: those nearest the file (labels) first,
        built alone, then, only when they pass, everything else. None when all pass, or else
        (verdict, detail). timeout: seconds from started."""
        rest = [label for label in ALL_LABELS if label not in labels]
        for n, group in enumerate((labels, rest)):
            if not group:
                continue
            left = max(30, timeout - (time.time() - started))
            targets = [t for label in group for t in ("--target", f"test_{label}")]
            if n == 1:
                targets = []    # the rest: everything, the benchmarks too
            status, out = self.run(["cmake", "--build", "--preset", preset, "-j", str(self.jobs)] + targets,
                                   left, self.ccache_env())
            if status is None:
                return "killed", "the build ran past the timeout"
            if status != 0:
                return "not compiled", ""
            left = max(30, timeout - (time.time() - started))
            status, out = self.run(["ctest", "--preset", preset, "-j", str(self.jobs), "--stop-on-failure",
                                    "--timeout", str(int(left)), "-L", "^(" + "|".join(group) + ")$"], left,
                                   self.test_env(preset))
            if status is None:
                return "killed", "the tests ran past the timeout"
            if status != 0:
                failed = re.findall(r"\d+ - (\S+) \(([^)]*)\)", out)
                if failed and all(why == "Timeout" for _, why in failed):
                    return "killed", "the tests ran past the timeout"
                return "killed", "failed: " + (", ".join(name for name, _ in failed[:3])
                                               or "".join(out.strip().splitlines()[-1:]))
        return None


# ---------------------------------------------------------------------------
# The run


MUTANT_FIELDS = {f.name for f in dataclasses.fields(Mutant)}


def read_verdict(raw):
    """One line of the results: (mutant, verdict, detail, the line's other fields, such as
    "sanitizers"). Fields a later version of this script adds are kept, not refused."""
    d = json.loads(raw)
    verdict, detail = d.pop("verdict"), d.pop("detail")
    m = Mutant(**{k: v for k, v in d.items() if k in MUTANT_FIELDS})
    return m, verdict, detail, {k: v for k, v in d.items() if k not in MUTANT_FIELDS}


# Code built for processor features this machine lacks (a region between
# `#define NAME __attribute__((target("...")))` and `#undef NAME`) never runs
# here: a survivor there is not run, neither caught nor missed, and is
# listed apart (on a processor that has the features the same tests run it).
TARGET_REGION = re.compile(r'^#define (\w+) __attribute__\(\(target\("([^"]*)"\)\)\)')


def processor_flags():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("flags"):
                    return set(line.split(":", 1)[1].split())
    except OSError:
        pass
    return set()


def not_run_here(m, flags, cache={}):
    """The features the mutant's line needs that this processor lacks ('' when it runs here)."""
    if m.path not in cache:
        regions = []
        try:
            with open(m.path, encoding="utf-8") as f:
                lines = f.read().split("\n")
        except OSError:
            lines = []
        for n, line in enumerate(lines, 1):
            r = TARGET_REGION.match(line)
            if r:
                end = next((k for k in range(n, len(lines) + 1) if lines[k - 1].strip() == f"#undef {r.group(1)}"),
                           len(lines))
                regions.append((n, end, [x for x in r.group(2).split(",") if x not in flags]))
        cache[m.path] = regions
    for start, end, lacking in cache[m.path]:
        if start <= m.line <= end and lacking:
            return ",".join(lacking)
    return ""


def report(results, equivalent, out):
    table = collections.OrderedDict((a, collections.Counter()) for a in AREAS)
    flags = processor_flags()
    for m, verdict, _, extra in results:
        c = table[area_of(m.path)]
        c["mutants"] += 1
        if verdict == "survived" and equivalent_reason(equivalent, m):
            c["equivalent"] += 1
        elif verdict == "survived" and not_run_here(m, flags):
            c["not run"] += 1
        else:
            c[verdict] += 1
        if verdict == "killed" and extra.get("sanitizers") == SANITIZERS_CAUGHT:
            c["by sanitizers"] += 1
    # caught: of the mutants that built, leaving the reviewed equivalents out; raw: counting them as
    # missed. by san.: of the killed, those only the sanitizer tests caught (--sanitizers).
    print(f"\n{'area':<10} {'mutants':>7} {'killed':>7} {'by san.':>7} {'survived':>8} {'equiv.':>7} "
          f"{'not comp.':>9} {'not run':>7} {'caught':>7} {'raw':>7}", file=out)
    total = collections.Counter()
    for a, c in table.items():
        total.update(c)
    for a, c in list(table.items()) + [("all", total)]:
        if not c["mutants"]:
            continue
        judged = c["killed"] + c["survived"]
        caught = f"{100.0 * c['killed'] / judged:.1f}%" if judged else "-"
        built = judged + c["equivalent"]
        raw = f"{100.0 * c['killed'] / built:.1f}%" if built else "-"
        print(f"{a:<10} {c['mutants']:>7} {c['killed']:>7} {c['by sanitizers']:>7} {c['survived']:>8} {c['equivalent']:>7} "
              f"{c['not compiled']:>9} {c['not run']:>7} {caught:>7} {raw:>7}", file=out)
    survivors = [(m, x) for m, v, _, x in results
                 if v == "survived" and not equivalent_reason(equivalent, m) and not not_run_here(m, flags)]
    if survivors:
        print(f"\nsurvivors ({len(survivors)}):", file=out)
        for m, x in sorted(survivors, key=lambda s: (s[0].path, s[0].line)):
            said = f"\t({x['sanitizers']})" if x.get("sanitizers") else ""
            print(f"  {m.path}:{m.line}\t[{m.operator}]\t{m.change}{said}", file=out)
    sanitized = [(m, d) for m, v, d, x in results if v == "killed" and x.get("sanitizers") == SANITIZERS_CAUGHT]
    if sanitized:
        print(f"\n{SANITIZERS_CAUGHT} ({len(sanitized)}), the default build's tests let them through:", file=out)
        for m, d in sorted(sanitized, key=lambda s: (s[0].path, s[0].line)):
            print(f"  {m.path}:{m.line}\t[{m.operator}]\t{m.change}\t-- {d[len(SANITIZERS_CAUGHT) + 2:]}", file=out)
    idle = [(m, not_run_here(m, flags)) for m, v, *_ in results
            if v == "survived" and not equivalent_reason(equivalent, m) and not_run_here(m, flags)]
    if idle:
        print(f"\nnot run on this processor ({len(idle)}), code for features it lacks:", file=out)
        for m, lacking in sorted(idle, key=lambda s: (s[0].path, s[0].line)):
            print(f"  {m.path}:{m.line}\t[{m.operator}]\t{m.change}\t-- needs {lacking}", file=out)
    eq = [(m, equivalent_reason(equivalent, m)) for m, v, *_ in results
          if v == "survived" and equivalent_reason(equivalent, m)]
    if eq:
        print(f"\nequivalent ({len(eq)}):", file=out)
        for m, reason in eq:
            print(f"  {m.path}:{m.line}\t{m.change}\t-- {reason}", file=out)
    errors = [(m, d) for m, v, d, _ in results if v == "error"]
    for m, d in errors:
        print(f"  error: {m.path}:{m.line}: {d}", file=out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                 epilog="\n\n".join(__doc__.split("\n\n")[1:]),
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--seed", type=int, help="the draw's seed (default: a fresh one, printed)")
    ap.add_argument("--count", type=int, default=300, help="how many mutants (default 300)")
    ap.add_argument("--area", default=",".join(AREAS),
                    help="comma-separated areas to plant in (default: all: " + ",".join(AREAS) + "); with "
                         "--resume the run's own draw is kept (the areas it was drawn in) and only its mutants "
                         "in these areas are tested: with --retest-survivors, only their survivors")
    ap.add_argument("--jobs", type=int, default=3,
                    help="workers in parallel, each with its own tree and build (default 3)")
    ap.add_argument("--cores", type=int, default=6,
                    help="cores shared by all workers' builds and tests (default 6)")
    ap.add_argument("--timeout", type=int, default=180,
                    help="seconds a mutant may take to build and test; past it the mutant counts as killed "
                         "(a hang is a fault seen) (default 180)")
    ap.add_argument("--workdir", default="/tmp/mutate-work",
                    help="where the workers' copies and builds live, kept from run to run so that the next "
                         "run's builds are incremental (default /tmp/mutate-work)")
    ap.add_argument("--list", action="store_true", help="print the draw and stop")
    ap.add_argument("--report", action="store_true",
                    help="build and test nothing: print the report of the verdicts in --results (or the seed's file "
                         "in --workdir) against scripts/mutate-equivalent.tsv as it is now")
    ap.add_argument("--results", help="where each mutant's verdict is written as it comes, as JSON lines "
                                      "(default WORKDIR/results-SEED.jsonl)")
    ap.add_argument("--resume", action="store_true",
                    help="with --results: keep the verdicts already in that file (a run stopped with Ctrl-C) "
                         "and test only the mutants it lacks")
    ap.add_argument("--retest-survivors", action="store_true",
                    help="with --resume: test the survivors in that file again (after new tests), keeping "
                         "the other verdicts and the reviewed equivalents")
    ap.add_argument("--sanitizers", action="store_true",
                    help="test each mutant the default build's tests let through again as the test command does in "
                         "its sanitizer run (scripts/checks/20-sanitizers.sh): the asan preset, built in each worker's "
                         "copy (WORKDIR/worker-K/build/asan, the first time many minutes, then incrementally), the "
                         "same tests as the default run for that file; one they catch (an overrun, an undefined "
                         "conversion) counts as killed, \"caught by the sanitizer tests\" in its verdict, the report's "
                         "'by san.' column and its list. Goes with a fresh run or with --retest-survivors")
    ap.add_argument("--sanitizer-timeout", type=int, default=600,
                    help="with --sanitizers: seconds a survivor's sanitizer build and tests may take; past it the "
                         "mutant stays a survivor, noted so (it passed in time in the default build: a slow "
                         "sanitizer build on a busy machine is no fault seen) (default 600)")
    ap.add_argument("--survivors-only", action="store_true",
                    help="with --retest-survivors: test only those survivors, not the mutants the file lacks "
                         "(after the tree has moved, a draw holds mutants a stopped run never reached)")
    args = ap.parse_args()

    areas = [a.strip() for a in args.area.split(",") if a.strip()]
    for a in areas:
        if a not in AREAS:
            ap.error(f"--area: unknown area {a!r}; the areas are {', '.join(AREAS)}")
    if args.retest_survivors and not args.resume:
        ap.error("--retest-survivors goes with --resume (and the run's --seed and --results)")
    if args.survivors_only and not args.retest_survivors:
        ap.error("--survivors-only goes with --retest-survivors")
    if args.sanitizer_timeout != 600 and not args.sanitizers:
        ap.error("--sanitizer-timeout goes with --sanitizers")
    if args.count < 1 or args.jobs < 1 or args.cores < 1:
        ap.error("--count, --jobs and --cores must be at least 1")
    if args.report:
        if args.results is None and args.seed is None:
            ap.error("--report needs --results FILE or --seed N")
        path = args.results or os.path.join(args.workdir, f"results-{args.seed}.jsonl")
        results = []
        with open(path, encoding="utf-8") as f:
            for raw in f:
                results.append(read_verdict(raw))
        latest = {}   # a mutant tested again (a resumed run) counts once, with its last verdict
        for r in results:
            latest[r[0].key()] = r
        results = list(latest.values())
        for row in stale_equivalent_rows():
            print(f"mutate: warning: {row}", file=sys.stderr)
        print(f"mutate: {len(results)} verdicts from {path}")
        report(results, load_equivalent(), sys.stdout)
        return 0
    for row in stale_equivalent_rows():
        print(f"mutate: warning: {row}", file=sys.stderr)
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1, 1 << 31)
    print(f"mutate: seed {seed} (repeat with --seed {seed})", flush=True)
    equivalent = load_equivalent()
    args.results = args.results or os.path.join(args.workdir, f"results-{seed}.jsonl")
    not_drawn = list(NOT_BUILT)
    drawn_areas = areas     # a resumed run keeps its own draw, whatever --area says now
    if args.resume and os.path.exists(draw_file(args.results)):
        with open(draw_file(args.results), encoding="utf-8") as f:
            noted = json.load(f)
        not_drawn = noted["not_drawn"]
        drawn_areas = noted.get("areas") or areas_of_verdicts(args.results) or areas
    elif args.resume and os.path.exists(args.results):
        not_drawn = []
        unbuilt = ", ".join(n.lstrip("^") for n in NOT_BUILT)
        print(f"mutate: {args.results} was drawn with every file in: its draw is kept "
              f"(mutants of {unbuilt} count as not compiled)", flush=True)
    if args.resume and not os.path.exists(draw_file(args.results)) and os.path.exists(args.results):
        drawn_areas = areas_of_verdicts(args.results) or areas
    if drawn_areas != areas:
        print(f"mutate: the run was drawn in {','.join(drawn_areas)}: its draw is kept, and only its mutants "
              f"in {','.join(areas)} are tested", flush=True)
    mutants, available = draw(seed, args.count, drawn_areas, not_drawn)
    print("mutate: " + ", ".join(f"{a} {sum(1 for m in mutants if area_of(m.path) == a)} of {available.get(a, 0)}"
                                 for a in drawn_areas), flush=True)
    if args.list:
        for m in mutants:
            print(f"{m.path}:{m.line}\t[{m.operator}]\t{m.change}")
        return 0

    base = args.workdir
    os.makedirs(base, exist_ok=True)
    lock_file = open(os.path.join(base, "lock"), "w")
    try:
        fcntl.flock(lock_file, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        sys.exit(f"mutate: {base} is in use by another run: wait for it, or pass another --workdir")
    # The cores shared out whole: 5 over 3 workers is 2, 2 and 1 (not 1 each, two left idle).
    per_worker = [max(1, args.cores // args.jobs + (1 if k < args.cores % args.jobs else 0)) for k in range(args.jobs)]
    def say(text):
        print("mutate: " + text, flush=True)

    workers = [Worker(base, k, per_worker[k], args.timeout, say, args.sanitizers, args.sanitizer_timeout)
               for k in range(args.jobs)]
    files = tracked_files()
    results, lock = [], threading.Lock()
    done = {}
    retested = set()   # the survivors tested again
    survivors = {}     # and each as it was drawn
    if not args.resume or not os.path.exists(draw_file(args.results)):
        with open(draw_file(args.results), "w", encoding="utf-8") as f:
            json.dump({"not_drawn": not_drawn, "areas": drawn_areas}, f)
            f.write("\n")
    if args.resume:
        if os.path.exists(args.results):
            with open(args.results, encoding="utf-8") as f:
                for raw in f:
                    m, verdict, detail, extra = read_verdict(raw)
                    # --area: only its survivors are tested again; the others keep their verdicts.
                    if (args.retest_survivors and verdict == "survived" and area_of(m.path) in areas
                            and not equivalent_reason(equivalent, m)):
                        done.pop(m.key(), None)   # its last verdict counts: tested again
                        retested.add(m.key())
                        survivors[m.key()] = m
                        continue
                    done[m.key()] = (verdict, detail, extra)
                    retested.discard(m.key())   # its last verdict, after a survival, is this
                    survivors.pop(m.key(), None)
    for m in mutants:
        if m.key() in done:
            results.append((m, *done[m.key()]))
    print(f"mutate: {len(results)} verdicts kept from {args.results}" if args.resume else "", end="\n" if args.resume else "")
    queue = collections.deque(m for m in mutants if m.key() not in done and area_of(m.path) in areas
                              and (not args.survivors_only or m.key() in retested))
    as_drawn = {}   # a survivor whose lines have moved since its run: tested where they are now
    if args.survivors_only:
        in_draw = {m.key() for m in mutants}
        gone = []
        for key, m in survivors.items():
            if key in in_draw:
                continue
            moved = relocated(m)
            if moved is None:
                gone.append(m)
                continue
            as_drawn[id(moved)] = m
            queue.append(moved)
        print(f"mutate: {len(queue)} survivors tested again ({len(as_drawn)} of them where their lines are now)",
              flush=True)
        for m in gone:
            print(f"mutate: {m.path}:{m.line} is no longer in the tree as it was drawn: not tested again", flush=True)
    kept = len(results)     # verdicts of a resumed run: no part of this run's pace
    total = kept + len(queue) if args.survivors_only else len(mutants)   # what this run means to reach
    results_file = open(args.results, "a" if args.resume else "w")
    started = time.time()
    failures = []

    def work(w):
        try:
            say(f"worker {w.k}: bringing {w.dir} up to the tree, building it and running the tests once")
            w.prepare(files)
            while True:
                with lock:
                    if not queue:
                        return
                    m = queue.popleft()
                verdict, detail, extra = w.test(m)
                m = as_drawn.get(id(m), m)   # its verdict kept under the mutant as its run drew it
                with lock:
                    results.append((m, verdict, detail, extra))
                    n = len(results)
                    eta = (time.time() - started) / max(1, n - kept) * (total - n)
                    tag = verdict
                    if verdict == "survived" and equivalent_reason(equivalent, m):
                        tag = "equivalent"
                    print(f"[{n}/{total} ~{eta / 60:.0f} min left] {tag:<12} {m.path}:{m.line} "
                          f"[{m.operator}] {m.change[:110]}" + (f"  ({detail})" if detail and verdict != "killed" else ""),
                          flush=True)
                    results_file.write(json.dumps({"verdict": verdict, "detail": detail,
                                                   **dataclasses.asdict(m), **extra}) + "\n")
                    results_file.flush()
        except Stopped:
            pass
        except Exception as e:  # a worker that cannot build stops the run, saying why
            failures.append(str(e))
            with lock:
                queue.clear()
        finally:
            w.restore()

    # Ctrl-C, SIGTERM and SIGHUP all stop the run the same way, even when it was started with
    # SIGINT ignored (in the background of a script).
    def interrupt(signum, frame):
        raise KeyboardInterrupt()

    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, interrupt)
    threads = [threading.Thread(target=work, args=(w,), daemon=True) for w in workers]
    for t in threads:
        t.start()
    try:
        while any(t.is_alive() for t in threads):
            for t in threads:
                t.join(0.2)
    except KeyboardInterrupt:
        print("\nmutate: stopping: killing the builds and tests, writing the mutated files back", flush=True)
        for w in workers:
            w.stopping = True
            w.kill()
        for t in threads:
            t.join()
    finally:
        for w in workers:
            w.restore()
    for f in failures:
        print("mutate: " + f, file=sys.stderr)
    # Survivors of an earlier draw tested again count beside the draw's own mutants.
    print(f"\nmutate: seed {seed}, {len(results)} of {total} mutants in {(time.time() - started) / 60:.1f} min"
          f" ({args.jobs} workers in {base}; verdicts in {args.results})")
    report(results, equivalent, sys.stdout)
    return 1 if failures else (130 if len(results) < total else 0)


if __name__ == "__main__":
    sys.exit(main())
