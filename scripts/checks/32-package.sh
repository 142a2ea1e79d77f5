# The pilot's package: build/win32/package/ and build/win32/KORVANEL-cockpit-VERSION.zip.
# The Windows build packs the module as gauges/KORVANEL.gau with its call-outs
# and INSTALL.txt; the Linux panelhost adds the panel configuration (from the
# layout it draws) and the pilot's guide (every gauge drawn from the module).
# Then the zip's contents are checked: the exact file list, the module a
# 32-bit Windows DLL exporting Linkage, every call-out loading as the module
# loads it, panel.cfg naming each gauge of the module once, INSTALL.txt
# naming every call-out, the guide's pictures all there and all referenced.
#   PACKAGE_LINUX_BUILD=build/x-default PACKAGE_WIN32_BUILD=build/x-win32 scripts/checks/32-package.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
linux=${PACKAGE_LINUX_BUILD:-build/default}
win=${PACKAGE_WIN32_BUILD:-build/win32}
fail() {
    echo "32-package: $*" >&2
    exit 1
}
command -v zip >/dev/null || fail "the zip program is missing (scripts/setup.sh installs the package zip)"
command -v i686-w64-mingw32-objdump >/dev/null ||
    fail "i686-w64-mingw32-objdump is missing (scripts/setup.sh installs binutils-mingw-w64-i686)"

# What it needs: panelhost (and the module it loads) from the Linux build, the
# module and call-outs from the Windows build.
cmake --build "$linux" -j "$(nproc)" --target panelhost >/dev/null
[ -f "$win/CMakeCache.txt" ] || cmake --preset win32 -B "$win" >/dev/null
panelhost=$linux/panelhost/panelhost
package=$win/package
# Named with the project's version (CMakeLists.txt), as the pilot downloads it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win/CMakeCache.txt")
[ -n "$version" ] || fail "$win/CMakeCache.txt holds no CMAKE_PROJECT_VERSION: configure it again (cmake --preset win32)"
rm -f "$win"/KORVANEL-cockpit*.zip
zipfile=$win/KORVANEL-cockpit-$version.zip

# Assembled afresh, so that nothing of an older package stays behind.
rm -rf "$package" "$zipfile"
cmake --build "$win" -j "$(nproc)" --target package >/dev/null
"$panelhost" panel-cfg --out "$package/panel" || fail "panelhost panel-cfg failed (the lines above say why)"
"$panelhost" guide --out "$package/guide" ||
    fail "panelhost guide failed (the lines above say why; its texts are resources/package/*.tsv)"
partial=$(realpath -m "$zipfile.partial")
rm -f "$partial"
(cd "$package" && zip -q -r -X -D "$partial" .)
mv "$partial" "$zipfile"
echo "32-package: $zipfile ($(du -k "$zipfile" | cut -f1) KiB)"

# The checks read the zip itself, unpacked into a scratch folder.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$panelhost" gauges --json >"$work/gauges.json"
callouts=$(sed -n 's/^set(CALLOUT_NAMES \(.*\))$/\1/p' resources/callouts/CMakeLists.txt)
[ -n "$callouts" ] || fail "resources/callouts/CMakeLists.txt: no set(CALLOUT_NAMES ...) line to take the call-out names from"

python3 - "$zipfile" "$work" "$work/gauges.json" "$callouts" <<'EOF'
import json, re, struct, sys, zipfile
from html.parser import HTMLParser

zip_path, work, gauges_json, callouts = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4].split()
gauges = {g["name"]: g for g in json.load(open(gauges_json))["gauges"]}
problems = []
z = zipfile.ZipFile(zip_path)
names = set(z.namelist())
z.extractall(work + "/zip")

with_areas = [n for n, g in gauges.items() if g["mouse_areas"]]
expected = {"INSTALL.txt", "gauges/KORVANEL.gau", "panel/panel.cfg",
            "guide/index.html", "guide/cockpit.png"}
expected |= {f"gauges/KORVANEL/{c}.wav" for c in callouts}
expected |= {f"panel/korvanel_{w}.bmp" for w in ("main", "overhead", "pedestal", "standby")}
expected |= {f"guide/{n}-{when}.png" for n in gauges for when in ("day", "night")}
expected |= {f"guide/{n}-areas.png" for n in with_areas}
for n in sorted(expected - names):
    problems.append(f"missing {n}")
for n in sorted(names - expected):
    problems.append(f"holds {n}, which the package should not")

def read(name):
    return z.read(name) if name in names else b""

# Call-outs: RIFF WAVE files (panelhost wave loads each below).
for c in callouts:
    data = read(f"gauges/KORVANEL/{c}.wav")
    if data and (data[:4] != b"RIFF" or data[8:12] != b"WAVE"):
        problems.append(f"gauges/KORVANEL/{c}.wav is not a RIFF WAVE file")

# panel.cfg: the main panel and its pop-ups, every gauge of the module once,
# at its root bitmap's size, inside its window, none over another.
cfg = read("panel/panel.cfg").decode("latin-1")
if cfg and "\r\n" not in cfg:
    problems.append("panel/panel.cfg: lines do not end with CR LF as the simulator's files do")
section, sections, seen = None, {}, {}
for line in cfg.replace("\r\n", "\n").split("\n"):
    line = line.strip()
    if not line or line.startswith(";"):
        continue
    m = re.fullmatch(r"\[(.+)\]", line)
    if m:
        section = m.group(1)
        sections[section] = []
    elif section is None or "=" not in line:
        problems.append(f"panel/panel.cfg: '{line}' is outside a section or not key=value")
    else:
        k, v = line.split("=", 1)
        sections[section].append((k.strip(), v.strip()))
if cfg:
    titles = sections.get("Window Titles", [])
    if not titles:
        problems.append("panel/panel.cfg: no [Window Titles] section")
    for t, (key, title) in enumerate(titles):
        if key != f"Window{t:02d}":
            problems.append(f"panel/panel.cfg: [Window Titles] has {key} where Window{t:02d} should come")
    visible = []
    for key, title in titles:
        if key not in sections:
            problems.append(f"panel/panel.cfg: [Window Titles] names {key}, which has no section")
            continue
        win = dict(sections[key])
        for field in ("file", "size_mm", "window_size_ratio", "window_pos", "window_size", "visible", "ident"):
            if field not in win:
                problems.append(f"panel/panel.cfg: [{key}] has no {field}=")
        if win.get("visible") == "1":
            visible.append(win.get("ident"))
        bmp = read("panel/" + win.get("file", ""))
        bw = bh = None
        if win.get("file") and (bmp[:2] != b"BM" or len(bmp) < 26):
            problems.append(f"panel/panel.cfg: [{key}] file={win.get('file')} is not a BMP in the package's panel folder")
        elif bmp:
            bw, bh = struct.unpack_from("<ii", bmp, 18)
            if str(bw) != win.get("size_mm"):
                problems.append(f"panel/panel.cfg: [{key}] size_mm is not the background's width")
        # Place and size: fractions of a 1024 x 768 screen, inside it, and the
        # background's own proportions at 1:1 there.
        try:
            px, py = (float(f) for f in win.get("window_pos", "").split(","))
            sx, sy = (float(f) for f in win.get("window_size", "").split(","))
        except ValueError:
            problems.append(f"panel/panel.cfg: [{key}] window_pos/window_size are not two fractions each")
            px = py = sx = sy = 0
        if min(px, py) < 0 or px + sx > 1.0005 or py + sy > 1.0005:
            problems.append(f"panel/panel.cfg: [{key}] leaves the screen (window_pos {px}, {py}, window_size {sx}, {sy})")
        if bw and (abs(sx * 1024 - bw) > 1 or abs(sy * 768 - bh) > 1):
            problems.append(f"panel/panel.cfg: [{key}] window_size {sx}, {sy} is not its {bw} x {bh} background on 1024 x 768")
        lines = [(k, v) for k, v in sections[key] if k.startswith("gauge")]
        rects = []
        for i, (k, v) in enumerate(lines):
            if k != f"gauge{i:02d}":
                problems.append(f"panel/panel.cfg: [{key}] {k} where gauge{i:02d} should come")
            m = re.fullmatch(r"KORVANEL!(\w+), *(-?\d+), *(-?\d+), *(\d+), *(\d+)", v)
            if not m:
                problems.append(f"panel/panel.cfg: [{key}] {k}={v} is not KORVANEL!GAUGE, x, y, w, h")
                continue
            name, x, y, w, h = m.group(1), *map(int, m.groups()[1:])
            if name not in gauges:
                problems.append(f"panel/panel.cfg: [{key}] {k} names {name}, which the module does not have")
                continue
            if name in seen:
                problems.append(f"panel/panel.cfg: {name} placed twice ({seen[name]} and [{key}] {k})")
            seen[name] = f"[{key}] {k}"
            if [w, h] != gauges[name]["root_size"]:
                problems.append(f"panel/panel.cfg: [{key}] {k} gives {name} {w} x {h}; its root bitmap is "
                                f"{gauges[name]['root_size'][0]} x {gauges[name]['root_size'][1]}")
            if bw and (x < 0 or y < 0 or x + w > bw or y + h > bh):
                problems.append(f"panel/panel.cfg: [{key}] {name} leaves its {bw} x {bh} background")
            for other, (ox, oy, ow, oh) in rects:
                if x < ox + ow and ox < x + w and y < oy + oh and oy < y + h:
                    problems.append(f"panel/panel.cfg: [{key}] {name} overlaps {other}")
            rects.append((name, (x, y, w, h)))
    if visible != ["MAIN_PANEL"]:
        problems.append(f"panel/panel.cfg: the windows open at the start are {visible}, not the main panel alone")
    for name in gauges:
        if name not in seen:
            problems.append(f"panel/panel.cfg: gauge {name} is not on the panel")

# INSTALL.txt names what a pilot handles.
install = read("INSTALL.txt").decode("latin-1")
if install:
    for word in [f"{c}.wav" for c in callouts] + ["KORVANEL.gau", "gauges\\KORVANEL", "KORVANEL!EADI", "[Window00]"]:
        if word not in install:
            problems.append(f"INSTALL.txt does not mention {word}")
    if "\r\n" not in install:
        problems.append("INSTALL.txt: lines do not end with CR LF (Notepad shows one long line)")

# The guide: each gauge has its section, every picture it shows is there,
# every picture there is shown, and each is a PNG.
class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.srcs, self.ids = [], set()
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "img":
            self.srcs.append(a.get("src", ""))
        if "id" in a:
            self.ids.add(a["id"])
page = Page()
page.feed(read("guide/index.html").decode("utf-8"))
for src in page.srcs:
    if "guide/" + src not in names:
        problems.append(f"guide/index.html shows {src}, which is not in the guide")
for n in sorted(names):
    if n.startswith("guide/") and n.endswith(".png"):
        if n[len("guide/"):] not in page.srcs:
            problems.append(f"guide/index.html does not show {n}")
        if z.read(n)[:8] != b"\x89PNG\r\n\x1a\n":
            problems.append(f"{n} is not a PNG")
for name in gauges:
    if name not in page.ids:
        problems.append(f"guide/index.html has no section for {name}")

if problems:
    print(f"32-package: {zip_path} is not what a pilot should get:", file=sys.stderr)
    for p in problems:
        print(f"  {p}", file=sys.stderr)
    sys.exit(1)
pictures = sum(1 for n in names if n.startswith("guide/") and n.endswith(".png"))
print(f"32-package: {len(names)} files: module, {len(callouts)} call-outs, panel.cfg with {len(seen)} gauges, "
      f"INSTALL.txt, guide with {pictures} pictures")
EOF

# The module: a 32-bit Windows DLL exporting Linkage, as the simulator loads it.
gau=$work/zip/gauges/KORVANEL.gau
dump=$(i686-w64-mingw32-objdump -p "$gau")
grep -q 'file format pei-i386' <<<"$dump" ||
    fail "gauges/KORVANEL.gau in the zip is not a 32-bit Windows (PE i386) file"
grep -Eq '^\s+DLL$' <<<"$dump" || fail "gauges/KORVANEL.gau in the zip is not a DLL"
grep -Eq '^\s+\[\s*[0-9]+\] Linkage$' <<<"$dump" || fail "gauges/KORVANEL.gau in the zip does not export Linkage"

# Each call-out loads as the module loads it.
for wav in "$work"/zip/gauges/KORVANEL/*.wav; do
    "$panelhost" wave "$wav" >/dev/null ||
        fail "gauges/KORVANEL/$(basename "$wav") in the zip does not load as the module loads it (panelhost wave)"
done
echo "32-package: KORVANEL.gau is a PE i386 DLL exporting Linkage; every call-out loads"
