#!/usr/bin/env python3
"""The layer check on small made-up trees: it must catch each kind of offence and pass a clean tree."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layers.py")

# A tree that follows the order: each file includes its own folder or lower ones only.
CLEAN = {
    "store/store.cpp": '#include "store/store.h"\n#include <QSqlQuery>\nQSqlQuery q;\n',
    "store/store.h": "#pragma once\n",
    "base/platform.h": '#pragma once\n#include "store/store.h"\n',
    "widgets/wpane.cpp": '#include "widgets/wpane.h"\n#include "base/platform.h"\n',
    "widgets/wpane.h": "#pragma once\n",
    "course/scourses.cpp": '#include "widgets/wpane.h"\n// QSqlQuery went to store/\n'
                           'const char *note = "no QSqlQuery here";\nconst char quote = \'"\';\nint QSqlQueryCount;\n',
    "course/scourses.h": "#pragma once\n",
    "player/wmain.cpp": '#include "course/scourses.h"\n#include "wmain.moc"\n',
    "download/sdownloads.cpp": '#include "player/wmain.h"\n',
    "settings/ssettings.cpp": '#include "course/scourses.h"\n',
    "app/win.cpp": '#include "app/win.h"\n#include "download/sdownloads.h"\n#include "settings/ssettings.h"\n',
    "app/win.h": "#pragma once\n",
    "tests/app/tst_win.cpp": '#include "app/win.h"\n#include <QSqlQuery>\nQSqlQuery check;\n',
    "tools/service/store.cpp": "#include <QSqlQuery>\n",
    "build/app/moc_win.cpp": '#include "../../app/win.h"\n#include "app/win.h"\n',
    "resources/fonts/make.h": '#include "app/win.h"\n',
    # An include that is commented out is no include; a header beside the file is its own folder.
    "player/wfoot.cpp": '/* was:\n#include "app/win.h"\n*/\n// #include <app/win.h>\n#include "wfoot.h"\n',
    "player/wfoot.h": "#pragma once\n",
}


def Tree(files):
    folder = tempfile.TemporaryDirectory()
    for path, text in files.items():
        full = os.path.join(folder.name, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as out:
            out.write(text)
    return folder


class CheckLayers(unittest.TestCase):
    def Offences(self, changes):
        files = dict(CLEAN)
        files.update(changes)
        with Tree(files) as root:
            return check_layers.Check(root)

    def test_clean_tree_passes(self):
        self.assertEqual(self.Offences({}), [])

    def test_each_offence_is_found_where_it_is(self):
        cases = [
            # (file, text, line, words the reason carries)
            ("store/settings.cpp", '#include "store/store.h"\n#include "app/win.h"\n', 2, "app/ sits above store/"),
            ("course/wcourse.cpp", '#include "app/win.h"\n', 1, "app/ sits above course/"),
            ("widgets/richtext.cpp", '#include "course/coursedoc.h"\n', 1, "course/ sits above widgets/"),
            ("download/sdownloads.h", '#pragma once\n#include "settings/ssettings.h"\n', 2, "siblings"),
            ("player/decoder.cpp", '#include "tests/common/media.h"\n', 1, "never includes tests/"),
            ("course/wcourse.cpp", "#include <QSqlQuery>\n", 1, "includes QSqlQuery outside store/"),
            ("exam/mexam.cpp", "void F()\n{\n    QSqlQuery q;\n}\n", 3, "uses QSqlQuery outside store/"),
            ("bench/benchcourses.cpp", "  #  include <QSqlQuery>\n", 1, "includes QSqlQuery outside store/"),
            ("settings/ssettings.cpp", "#include <QtSql>\n", 1, "includes QSqlQuery outside store/"),
            ("player/decoder.cpp", '#include "QtSql/qsqlquery.h"\n', 1, "includes QSqlQuery outside store/"),
            ("fuzz/fuzz_refresh.cpp", "/* a */ QSqlQuery q; // b\n", 1, "uses QSqlQuery outside store/"),
            ("lib/extra.cpp", "int x;\n", 0, "lib/ has no place in the layer order"),
            # The root is on the include path: <...> and paths relative to the file reach our headers too.
            ("course/wcourse.cpp", "#include <app/win.h>\n", 1, "app/ sits above course/"),
            ("store/store.h", "#pragma once\n#  include <widgets/wpane.h>\n", 2, "widgets/ sits above store/"),
            ("course/wcourse.cpp", '#include "../app/win.h"\n', 1, "app/ sits above course/"),
            ("widgets/wpane.cpp", '#include "./course/scourses.h"\n', 1, "course/ sits above widgets/"),
            ("player/wmain.cpp", '#include /* the window */ "app/win.h"\n', 1, "app/ sits above player/"),
            ("exam/mexam.cpp", '/* a */ #include "settings/ssettings.h"\n', 1, "settings/ sits above exam/"),
            ("exam/mtext.cpp", '#define OPEN "/*"\n#include "app/win.h"\nconst char *c = "*/";\n', 2, "app/ sits above exam/"),
            ("exam/mtext.cpp", '#define OPEN "/*"\nQSqlQuery q;\nconst char *c = "*/";\n', 2, "uses QSqlQuery outside store/"),
        ]
        for path, text, line, reason in cases:
            with self.subTest(path=path, reason=reason):
                offences = self.Offences({path: text})
                self.assertEqual(len(offences), 1, offences)
                self.assertEqual(offences[0][:2], (path, line))
                self.assertIn(reason, offences[0][2])

    def test_every_folder_is_held_to_its_rank(self):
        # Each folder of the order against each other: down is allowed, up and sideways are not.
        ranks = check_layers.Ranks()
        for source, own in ranks.items():
            for target, theirs in ranks.items():
                if source == target:
                    continue
                with self.subTest(source=source, target=target):
                    offences = self.Offences({"%s/probe.cpp" % source: '#include "%s/probe.h"\n' % target,
                                              "%s/probe.h" % target: "#pragma once\n"})
                    self.assertEqual(len(offences), 0 if theirs < own else 1, offences)

    def test_every_offence_of_a_file_is_listed(self):
        offences = self.Offences({"course/refresh.cpp": '#include "app/win.h"\n#include "exam/mtext.h"\n'
                                                        "#include <QSqlQuery>\nQSqlQuery a;\nQSqlQuery b;\n"})
        self.assertEqual([line for _, line, _ in offences], [1, 2, 3, 4, 5])

    def test_command_prints_offences_and_fails(self):
        files = dict(CLEAN)
        files["store/bad.cpp"] = '#include "widgets/wpane.h"\n'
        files["course/bad.cpp"] = "QSqlQuery q;\n"
        with Tree(files) as root:
            run = subprocess.run([sys.executable, CHECKER, "--root", root], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1, run.stdout)
        self.assertIn("store/bad.cpp:1: store/ includes widgets/wpane.h", run.stdout)
        self.assertIn("course/bad.cpp:1: uses QSqlQuery outside store/", run.stdout)
        with Tree(CLEAN) as root:
            run = subprocess.run([sys.executable, CHECKER, "--root", root], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout)

    def test_the_order_names_each_folder_once(self):
        folders = [folder for layer in check_layers.LAYERS for folder in layer]
        self.assertEqual(len(folders), len(set(folders)))
        self.assertEqual(check_layers.LAYERS[0], ("store",))
        self.assertEqual(check_layers.LAYERS[-1], ("app",))
        self.assertFalse(set(folders) & set(check_layers.FREE))


if __name__ == "__main__":
    unittest.main()
