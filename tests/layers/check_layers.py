#!/usr/bin/env python3
"""Checks that the program's includes follow one direction and that SQL stays in store/.

Every folder of the program has a rank; a file may include its own folder and folders of a lower rank,
never a higher one and never a sibling of the same rank. QSqlQuery (its header or the type) appears only
in store/. Every offence is printed, one per line, as path:line: reason; the exit status is 1 when there
is any. docs/architecture.md draws the same order.

    check_layers.py [--root DIR]
"""

import argparse
import os
import re
import sys

# Lowest first. Folders on one line are siblings: neither includes the other.
LAYERS = [
    ("store",),                # the database and the settings kept in it
    ("base",),                 # platform layer, brand, help site, course-service client, shared value types
    ("widgets",),              # widgets several areas share: buttons, sliders, dialogs, panes, icons, rich text
    ("course",),               # course document, item records, course list, content pane, course request
    ("exam",),                 # text viewer, exam runner, upload queue
    ("player",),               # playback engine, surfaces, player page and its bars
    ("download", "settings"),  # scheduled downloads, settings pane
    ("app",),                  # start-up, the window (wiring and navigation), side bar, MPRIS
]

# May include anything; they are not part of the program's layers.
FREE = ("tools", "tests", "bench", "fuzz")
# Where QSqlQuery may appear besides store/: the tests read rows to check them, and the reference
# course service in tools/ keeps its own store.
SQL_FREE = ("tools", "tests")

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")
SKIPPED_DIRS = {".git", "resources", "deploy", "docs", "scripts"}

# "..." and <...> alike: the root is on the include path, so <course/wcourse.h> finds our header too.
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
# The class's header, or the whole module that brings it.
SQL_INCLUDE = re.compile(r'^\s*#\s*include\s*[<"](QSqlQuery|QtSql/QSqlQuery|QtSql/qsqlquery\.h|qsqlquery\.h|QtSql|QtSql/QtSql)[>"]')
SQL_TYPE = re.compile(r"\bQSqlQuery\b")


def Ranks():
    ranks = {}
    for rank, folders in enumerate(LAYERS):
        for folder in folders:
            ranks[folder] = rank
    return ranks


def WithoutComments(text):
    """The text with comments blanked and string literals emptied, line breaks kept, so line numbers still
    match. The names of #include lines stay: they are what the check reads."""
    out = []
    line = []  # what the current line holds so far, comments already blanked
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            blank = "".join(ch if ch == "\n" else " " for ch in text[i:j])
            out.append(blank)
            if "\n" in blank:
                line = list(blank[blank.rfind("\n") + 1:])
            else:
                line.extend(blank)
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            # A directive keeps its strings (the include's name); a "/*" in one opens no comment either way.
            literal = text[i:j] if "".join(line).lstrip().startswith("#") else c + c
            out.append(literal)
            line.extend(literal)
            i = j
        else:
            out.append(c)
            if c == "\n":
                line = []
            else:
                line.append(c)
            i += 1
    return "".join(out)


def IncludedPath(root, path, quoted, target):
    """The file an include names, relative to root: a quoted name is looked for beside the including file
    first, as the compiler does; then on the include path, which is the root."""
    candidates = []
    if quoted:
        candidates.append(os.path.normpath(os.path.join(os.path.dirname(path), target)))
    candidates.append(os.path.normpath(target))
    for candidate in candidates:
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, "/")
    # Not there (a generated file, a made-up tree): "../" and "./" count from the including file.
    chosen = candidates[0] if quoted and target.startswith(".") else candidates[-1]
    return chosen.replace(os.sep, "/")


def SourceFiles(root):
    for top in sorted(os.listdir(root)):
        path = os.path.join(root, top)
        if not os.path.isdir(path) or top in SKIPPED_DIRS or top.startswith("build") or top.startswith("."):
            continue
        for folder, dirs, files in os.walk(path):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    full = os.path.join(folder, name)
                    yield os.path.relpath(full, root).replace(os.sep, "/")


def Check(root):
    """Every offence under root, as (path, line, reason)."""
    ranks = Ranks()
    offences = []
    for path in SourceFiles(root):
        top = path.split("/", 1)[0]
        if "/" not in path:
            continue  # nothing of the program sits at the top
        if top not in ranks and top not in FREE:
            offences.append((path, 0, "folder %s/ has no place in the layer order (tests/layers/check_layers.py)" % top))
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            text = source.read()
        code = WithoutComments(text).split("\n")
        for number, line in enumerate(code, 1):
            match = INCLUDE.match(line)
            if not match or top in FREE:
                continue
            target = match.group(1) or match.group(2)
            included = IncludedPath(root, path, match.group(1) is not None, target)
            if "/" not in included or included.startswith("../"):
                continue  # generated files beside the source (moc output), or nothing of ours
            into = included.split("/", 1)[0]
            if into == top:
                continue
            if into in FREE:
                offences.append((path, number, "%s/ includes %s: the program never includes %s/" % (top, target, into)))
            elif into in ranks:
                if ranks[into] == ranks[top]:
                    offences.append((path, number, "%s/ includes %s: %s/ and %s/ are siblings and include neither "
                                     "way" % (top, target, top, into)))
                elif ranks[into] > ranks[top]:
                    offences.append((path, number, "%s/ includes %s: %s/ sits above %s/" % (top, target, into, top)))
        if top == "store" or top in SQL_FREE:
            continue
        for number, line in enumerate(code, 1):
            if SQL_INCLUDE.match(line):
                offences.append((path, number, "includes QSqlQuery outside store/"))
            elif SQL_TYPE.search(line) and not INCLUDE.match(line):
                offences.append((path, number, "uses QSqlQuery outside store/"))
    return offences


def Main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    arguments = parser.parse_args(argv)
    root = os.path.abspath(arguments.root)
    offences = Check(root)
    for path, line, reason in offences:
        print("%s:%d: %s" % (path, line, reason))
    if offences:
        order = " < ".join("/".join(folders) for folders in LAYERS)
        print("%d offence(s). Layer order, lowest first: %s; free: %s" % (len(offences), order, ", ".join(FREE)))
        return 1
    print("layers: every include follows the order, QSqlQuery only in store/")
    return 0


if __name__ == "__main__":
    sys.exit(Main(sys.argv[1:]))
