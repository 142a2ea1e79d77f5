#!/usr/bin/env python3
"""Every relative link of the project's Markdown pages leads somewhere.

    check_links.py SOURCE_DIR [PAGE.md ...]

Reads README.md and every other .md file under SOURCE_DIR (build folders,
.git and node_modules left out), or only the pages named, and checks each
relative link and picture, [text](path) and [text](path#anchor): the file
must exist, and an anchor must be a heading of that page as GitHub names it
(lower case, punctuation dropped, spaces as hyphens, a repeated heading
numbered -1, -2 ...). Links inside code are not links. Prints each dead link
as FILE:LINE and what is wrong, and exits 1 if there is one.
"""
import os
import re
import sys

SKIP_DIRS = {".git", "build", "node_modules", "out"}
LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")


def pages(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS)
        for name in sorted(files):
            if name.endswith(".md"):
                yield os.path.join(folder, name)


def prose_lines(path):
    """(line number, text) of the lines outside fenced code, code spans blanked."""
    fenced = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if FENCE.match(line):
                fenced = not fenced
                continue
            if not fenced:
                yield number, re.sub(r"`[^`]*`", lambda m: " " * len(m.group(0)), line)


def slug(heading):
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading)   # a link's text only
    text = text.replace("`", "").strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path, cache={}):
    if path not in cache:
        seen, found = {}, set()
        fenced = False
        with open(path, encoding="utf-8") as f:
            for line in f:
                if FENCE.match(line):
                    fenced = not fenced
                    continue
                m = None if fenced else HEADING.match(line)
                if m:
                    s = slug(m.group(2))
                    n = seen.get(s, 0)
                    seen[s] = n + 1
                    found.add(s if n == 0 else f"{s}-{n}")
        cache[path] = found
    return cache[path]


def check(root, page):
    problems = []
    rel_page = os.path.relpath(page, root)
    for number, line in prose_lines(page):
        for m in LINK.finditer(line):
            target = m.group(1)
            if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):   # http:, mailto: ...
                continue
            path, _, anchor = target.partition("#")
            dest = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            where = f"{rel_page}:{number}: link {target}"
            if not os.path.exists(dest):
                problems.append(f"{where}: {os.path.relpath(dest, root)} does not exist")
            elif anchor and dest.endswith(".md") and anchor not in anchors(dest):
                problems.append(f"{where}: {os.path.relpath(dest, root)} has no heading #{anchor} "
                                f"(it has: {', '.join(sorted(anchors(dest))) or 'none'})")
    return problems


def main():
    if len(sys.argv) < 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(sys.argv) >= 2 else 2
    root = os.path.abspath(sys.argv[1])
    names = [os.path.abspath(p) for p in sys.argv[2:]] or list(pages(root))
    problems = [p for page in names for p in check(root, page)]
    for p in problems:
        print(p)
    print(f"check_links: {len(names)} page(s), {len(problems)} dead link(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
