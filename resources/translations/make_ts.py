#!/usr/bin/python3
"""Writes English.ts, Farsi.ts, Arabic.ts and Kurdi.ts from keys.tsv.

keys.tsv: UTF-8, tab-separated, a header row, then one row per message:
context, key, English, Farsi, Arabic, Kurdi. The key is the source text the code passes to tr();
an empty cell means "no entry" in that language, so the code shows the key as it stands
(e.g. "direction" in Arabic, or the restart dialog texts in English).

Checks before writing: six cells a row, no duplicate (context, key), and every translation keeps
exactly the placeholders (%1, %2, ...) of its key. Any failure stops without touching the .ts files.

Run: /usr/bin/python3 resources/translations/make_ts.py
"""
import collections
import os
import re
import sys
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
LANGUAGES = [("English", "en"), ("Farsi", "fa_IR"), ("Arabic", "ar"), ("Kurdi", "ckb_IQ")]
PLACEHOLDER = re.compile(r"%(\d+)")


def placeholders(text):
    return collections.Counter(PLACEHOLDER.findall(text))


def read_rows(path):
    rows = []
    errors = []
    seen = set()
    with open(path, encoding="utf-8") as src:
        lines = src.read().split("\n")
    header = lines[0].split("\t")
    expected = ["context", "key"] + [name for name, _ in LANGUAGES]
    if header != expected:
        errors.append("header must be: " + "\t".join(expected))
    for number, line in enumerate(lines[1:], start=2):
        if not line.strip():
            continue
        cells = line.split("\t")
        if len(cells) != len(expected):
            errors.append("line %d: %d cells, expected %d" % (number, len(cells), len(expected)))
            continue
        context, key = cells[0], cells[1]
        if not context or not key:
            errors.append("line %d: empty context or key" % number)
            continue
        if (context, key) in seen:
            errors.append("line %d: duplicate %s / %s" % (number, context, key))
        seen.add((context, key))
        wanted = placeholders(key)
        for (name, _), text in zip(LANGUAGES, cells[2:]):
            if text and placeholders(text) != wanted:
                errors.append("line %d: %s text of %r does not keep the placeholders %s"
                              % (number, name, key, sorted(wanted.elements())))
        rows.append(cells)
    return rows, errors


def ts_document(rows, column, language):
    contexts = collections.OrderedDict()
    for cells in rows:
        text = cells[column]
        if text:
            contexts.setdefault(cells[0], []).append((cells[1], text))
    out = ['<?xml version="1.0" encoding="utf-8"?>', "<!DOCTYPE TS>",
           '<TS version="2.1" language="%s" sourcelanguage="en">' % language]
    for context, messages in contexts.items():
        out.append("<context>")
        out.append("    <name>%s</name>" % escape(context))
        for key, text in messages:
            out.append("    <message>")
            out.append("        <source>%s</source>" % escape(key))
            out.append("        <translation>%s</translation>" % escape(text))
            out.append("    </message>")
        out.append("</context>")
    out.append("</TS>")
    return "\n".join(out) + "\n"


def main():
    rows, errors = read_rows(os.path.join(HERE, "keys.tsv"))
    if errors:
        sys.stderr.write("\n".join(errors) + "\n")
        return 1
    for column, (name, language) in enumerate(LANGUAGES, start=2):
        path = os.path.join(HERE, name + ".ts")
        with open(path, "w", encoding="utf-8", newline="\n") as out:
            out.write(ts_document(rows, column, language))
        print("%s: %d messages" % (path, sum(1 for cells in rows if cells[column])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
