#!/usr/bin/env python3
"""Finds SQL text built from variables in the C++ sources.

Every value that reaches the database must be bound ("?" plus addBindValue), never pasted into the
statement. This flags:
  * QSqlQuery exec()/prepare() calls (and QSqlQuery/QSqlDatabase::exec with a statement) whose
    argument is built with .arg(), +, %, QString::number or append;
  * any string literal that starts with an SQL verb and is then completed with .arg() or +.
A line may carry "sql-names-only" in a comment when the pasted parts are fixed table or column names
chosen by the program itself, never outside input.

Usage: check_sql.py [ROOT]        exits 1 and lists the findings, 0 when clean
       check_sql.py --self-test   checks the checker on known good and bad samples
"""
import os
import re
import sys
import tempfile

# Scanned besides every folder the build's LUMORA_DIRS names, so a folder the program gains is never skipped.
FOLDERS = ("app", "base", "widgets", "store", "course", "player", "download", "exam", "settings", "tools")
PROGRAM_DIRS = re.compile(r"set\(\s*LUMORA_DIRS\b([^)]*)\)")
SQL_VERB = re.compile(r'"\s*(SELECT|INSERT|UPDATE|DELETE|REPLACE|CREATE|DROP|ALTER|PRAGMA|ATTACH|WITH)\b')
CALL = re.compile(r'(?:\.|->)\s*(exec|prepare)\s*\(')
QUERY_CTOR = re.compile(r'\bQSqlQuery\s+\w+\s*\(')
BUILT = re.compile(r'\.arg\s*\(|QString::number\s*\(|\.append\s*\(|(?<![+])\+(?![+=])|(?<![%])%(?!=)')
MARK = "sql-names-only"


def strip_strings(text):
    """Replaces the contents of string and char literals by spaces, keeping offsets."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c in "\"'":
            quote = c
            out.append(c)
            i += 1
            while i < n and text[i] != quote:
                if text[i] == "\\" and i + 1 < n:
                    out.append("  ")
                    i += 2
                    continue
                out.append(" " if text[i] != "\n" else "\n")
                i += 1
            if i < n:
                out.append(quote)
                i += 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def strip_comments(text):
    """Blanks // and /* */ comments (string contents must already be blanked)."""
    text = re.sub(r"/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)
    return re.sub(r"//[^\n]*", lambda m: " " * len(m.group(0)), text)


def argument(code, start):
    """The text between the parenthesis opened just before start and its partner."""
    depth = 1
    i = start
    while i < len(code) and depth:
        if code[i] == "(":
            depth += 1
        elif code[i] == ")":
            depth -= 1
        i += 1
    return start, i - 1


def marked(raw_lines, line_no):
    for k in (line_no - 1, line_no - 2):
        if 0 <= k < len(raw_lines) and MARK in raw_lines[k]:
            return True
    return False


def check_text(text, name="<text>"):
    raw_lines = text.splitlines()
    blank = strip_strings(text)
    code = strip_comments(blank)
    uses_sql = "QSql" in text
    findings = []

    def report(offset, why):
        line = code.count("\n", 0, offset) + 1
        if not marked(raw_lines, line):
            findings.append("%s:%d: %s: %s" % (name, line, why, raw_lines[line - 1].strip()))

    if uses_sql:
        for pattern in (CALL, QUERY_CTOR):
            for m in pattern.finditer(code):
                begin, end = argument(code, m.end())
                arg = code[begin:end]
                if not arg.strip():
                    continue
                # Only the first argument is the statement (a second one may name a database).
                first = arg
                depth = 0
                for j, ch in enumerate(arg):
                    if ch == "(":
                        depth += 1
                    elif ch == ")":
                        depth -= 1
                    elif ch == "," and depth == 0:
                        first = arg[:j]
                        break
                if BUILT.search(first):
                    report(m.start(), "SQL statement built from variables")
    # A literal that starts a statement and is completed at run time, wherever it lives.
    for m in SQL_VERB.finditer(text):
        if code[m.start()] != '"':
            continue  # inside a comment
        end = m.start() + 1
        while end < len(blank) and blank[end] != '"':
            end += 1
        # follow adjacent literals and the closing parenthesis of a QStringLiteral/QLatin1String
        rest = code[end + 1:end + 400]
        tail = re.match(r'(\s*"[^"]*")*\s*\)?\s*', rest)
        after = rest[tail.end():] if tail else rest
        if re.match(r'\.arg\s*\(|\+(?![+=])|%(?!=)', after):
            report(m.start(), "SQL text completed with .arg() or +")
    # several checks can hit the same statement
    return sorted(set(findings))


def program_folders(root):
    """The folders the build compiles into the program, as its CMakeLists.txt lists them."""
    try:
        with open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8", errors="replace") as fh:
            match = PROGRAM_DIRS.search(fh.read())
    except OSError:
        return []
    return match.group(1).split() if match else []


def check_tree(root):
    findings = []
    for folder in sorted(set(FOLDERS) | set(program_folders(root))):
        for base, _dirs, files in os.walk(os.path.join(root, folder)):
            for f in sorted(files):
                if f.endswith((".cpp", ".h")):
                    path = os.path.join(base, f)
                    with open(path, encoding="utf-8", errors="replace") as fh:
                        findings += check_text(fh.read(), os.path.relpath(path, root))
    return findings


BAD = [
    'QSqlQuery q; q.exec(QStringLiteral("SELECT * FROM courses WHERE lid=%1").arg(lid));',
    'QSqlQuery q; q.prepare("DELETE FROM downloads WHERE id=" + QString::number(id));',
    'QSqlQuery q; q.exec(QLatin1String("UPDATE courses SET path=\'") + path + QLatin1String("\'"));',
    'QSqlQuery q; const QString sql = QStringLiteral("SELECT info FROM packages WHERE lid = \'%1\'").arg(x);\n'
    'q.exec(sql);',
    'QSqlQuery q; QString s = "INSERT INTO uploads (body) VALUES (\'" + body + "\')"; q.exec(s);',
    'QSqlQuery q(QStringLiteral("SELECT * FROM metas WHERE id=%1").arg(id), db);',
    'QSqlQuery q; q->exec("SELECT " "val FROM configs WHERE key=" + key);',
]
GOOD = [
    'QSqlQuery q; q.prepare(QStringLiteral("SELECT val FROM configs WHERE key=?")); q.addBindValue(k); q.exec();',
    'QSqlQuery q; q.exec(QStringLiteral("SELECT * FROM downloads"));',
    'QSqlQuery q; for (const char *s : {"DELETE FROM packages WHERE lid = ?"}) { q.prepare(QLatin1String(s)); }',
    'QSqlQuery q; q.prepare(has ? QStringLiteral("UPDATE a SET b = ? WHERE c = ?") : QStringLiteral("UPDATE a SET c = ?"));',
    'QSqlQuery q; q.prepare(QStringLiteral("SELECT a, b "\n "FROM t WHERE x = ?"));',
    'QDialog d; d.exec(); // "SELECT" in a comment + x',
    'QSqlQuery q;\n// sql-names-only: the table is one of ours\nq.prepare(QStringLiteral("INSERT INTO %1 VALUES (?)").arg(table));',
    'QString label = tr("Select %1").arg(n); QSqlQuery q; q.exec(QStringLiteral("SELECT 1"));',
]


def self_test():
    failed = 0
    for sample in BAD:
        if not check_text(sample):
            print("missed:", sample)
            failed += 1
    for sample in GOOD:
        found = check_text(sample)
        if found:
            print("false alarm:", found)
            failed += 1
    # Every folder of the program is read, also one the list above does not name yet.
    with tempfile.TemporaryDirectory() as root:
        for folder in ("base", "newfolder"):
            os.makedirs(os.path.join(root, folder))
            with open(os.path.join(root, folder, "a.cpp"), "w", encoding="utf-8") as fh:
                fh.write(BAD[0] + "\n")
        with open(os.path.join(root, "CMakeLists.txt"), "w", encoding="utf-8") as fh:
            fh.write("set(LUMORA_DIRS app base\n  newfolder store)\n")
        found = sorted({f.split(":", 1)[0].replace(os.sep, "/") for f in check_tree(root)})
        if found != ["base/a.cpp", "newfolder/a.cpp"]:
            print("tree not fully read:", found)
            failed += 1
    print("%d bad and %d good samples, %d wrong" % (len(BAD), len(GOOD), failed))
    return 1 if failed else 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    findings = check_tree(root)
    for f in findings:
        print(f)
    print("%d place(s) build SQL from variables" % len(findings))
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
