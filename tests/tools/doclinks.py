#!/usr/bin/env python3
"""Checks that every relative link of README.md and doc/*.md resolves.

Usage: doclinks.py TOP         check TOP/README.md and TOP/doc/*.md
       doclinks.py --self DIR  run the checker on the fixture trees in DIR:
                               good/ must pass, every other tree must fail

A link is [text](target) or a reference definition "[label]: target" at the
start of a paragraph. Links
inside fenced code blocks and code spans are not links. Targets with a scheme
(https:, mailto:, ...) are left alone. A target's file part is taken relative to
the folder of the file that holds the link and must exist. An anchor "#a" (alone:
the same file) must match a heading of the target Markdown file by GitHub's rule:
the heading's text as shown (code marks, emphasis marks and link syntax
dropped), in lower case; every character that is not a letter, a digit, a
blank, "-" or "_" removed; each blank turned into "-"; a heading whose slug came
before gets "-1", "-2", ... in order. An id="..." or name="..." in the file's
HTML is an anchor too.
"""
import os
import re
import sys
import urllib.parse

FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")
HEADING = re.compile(r"^ {0,3}(#{1,6})[ \t]+(.*?)[ \t]*#*[ \t]*$")
SETEXT = re.compile(r"^ {0,3}(=+|-+)[ \t]*$")
INLINE = re.compile(r"!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]*)>?(?:\s+[\"'(][^)]*)?\)")
REFDEF = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s.*)?$")
HTMLID = re.compile(r"<[^>]*\s(?:id|name)=[\"']([^\"']+)[\"']")
CODESPAN = re.compile(r"(`+)(.+?)\1")


def lines_outside_fences(text):
    """(line number, line) of every line outside fenced code blocks."""
    fence = None
    for n, line in enumerate(text.split("\n"), 1):
        m = FENCE.match(line)
        if fence:
            if m and m.group(1)[0] == fence[0] and len(m.group(1)) >= len(fence):
                fence = None
            continue
        if m:
            fence = m.group(1)
            continue
        yield n, line


def shown_text(heading):
    """A heading's text as GitHub shows it."""
    t = CODESPAN.sub(lambda m: m.group(2).strip(), heading)
    t = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", t)
    t = re.sub(r"<[^>]+>", "", t)
    t = re.sub(r"(\*+|(?<!\w)_+|_+(?!\w))", "", t)
    return t.strip()


def slug(text):
    s = "".join(c for c in shown_text(text).lower() if c.isalnum() or c in " -_")
    return s.replace(" ", "-")


def anchors(path, cache={}):
    if path in cache:
        return cache[path]
    with open(path, encoding="utf-8") as f:
        text = f.read()
    found, seen, prev = set(), {}, None
    for _, line in lines_outside_fences(text):
        found.update(HTMLID.findall(line))
        m = HEADING.match(line)
        title = m.group(2) if m else None
        if not m and prev and prev.strip() and SETEXT.match(line) and not HEADING.match(prev):
            title = prev.strip()
        prev = line
        if title is None:
            continue
        base = slug(title)
        n = seen.get(base, 0)
        seen[base] = n + 1
        found.add(base if n == 0 else "%s-%d" % (base, n))
    cache[path] = found
    return found


def targets(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    prev = ""
    for n, line in lines_outside_fences(text):
        # A definition does not interrupt a paragraph: it follows a blank line or one.
        m = REFDEF.match(line) if not prev.strip() or REFDEF.match(prev) else None
        prev = line
        if m:
            yield n, m.group(1)
            continue
        for m in INLINE.finditer(CODESPAN.sub(lambda c: " " * len(c.group(0)), line)):
            yield n, m.group(1)


def check(top):
    files = [os.path.join(top, "README.md")]
    doc = os.path.join(top, "doc")
    if os.path.isdir(doc):
        files += sorted(os.path.join(doc, f) for f in os.listdir(doc) if f.endswith(".md"))
    bad = 0
    for path in files:
        if not os.path.isfile(path):
            print("%s: no such file" % path)
            bad += 1
            continue
        for n, target in targets(path):
            if not target or re.match(r"^[A-Za-z][A-Za-z0-9+.-]*:", target) or target.startswith("//"):
                continue
            part, _, frag = target.partition("#")
            part = urllib.parse.unquote(part)
            where = os.path.normpath(os.path.join(os.path.dirname(path), part)) if part else path
            rel = os.path.relpath(path, top)
            if part.startswith("/") or not os.path.exists(where):
                print("%s:%d: link to %s: no such file" % (rel, n, target))
                bad += 1
            elif frag and where.endswith(".md") and os.path.isfile(where):
                if urllib.parse.unquote(frag) not in anchors(where):
                    print("%s:%d: link to %s: no heading gives the anchor #%s" % (rel, n, target, frag))
                    bad += 1
    return bad


def selftest(folder):
    bad = 0
    for tree in sorted(os.listdir(folder)):
        want_good = tree == "good"
        print("-- fixture %s (must %s):" % (tree, "pass" if want_good else "fail"))
        n = check(os.path.join(folder, tree))
        if (n == 0) != want_good:
            print("FAIL: fixture %s gave %d broken links" % (tree, n))
            bad += 1
    return bad


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--self":
        sys.exit(1 if selftest(sys.argv[2]) else 0)
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    n = check(sys.argv[1])
    print("%d broken link%s" % (n, "" if n == 1 else "s"))
    sys.exit(1 if n else 0)
