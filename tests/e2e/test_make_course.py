#!/usr/bin/python3
"""tools/make-course/make-course on a publisher's folder made at test time with ffmpeg: what the course
holds, that the player's own reader opens every packed file, that the reference course service serves the
result, that a rebuild keeps the course and reuses unchanged media, and that a broken exam.json stops the
build with a clear message and leaves the last good course alone.

    test_make_course.py --source DIR --build DIR"""
import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import time
import unittest
import urllib.request
import zlib

OPTIONS = None


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", *args], check=True)


def video(path, seconds, codec_args, sound=True, extra=()):
    args = ["-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=%d" % seconds]
    if sound:
        args += ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=%d" % seconds]
    ffmpeg(*args, *extra, *codec_args, "-shortest" if sound else "-an", path)


def picture(path, colour="red"):
    ffmpeg("-f", "lavfi", "-i", "color=c=%s:size=64x48" % colour, "-frames:v", "1", path)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


EXAM = {
    "title": "Basics check", "minutes": 5, "pass": 60, "retake": 2, "gate": True,
    "questions": [
        {"question": "Is 1 < 2 & 2 > 1?", "answers": ["Yes", "No <never>"]},
        {"question": "Which colour?", "answers": ["Red", "Blue", "Green", "Grey"], "picture": "q.png"},
    ],
}


def make_source(root):
    """A course folder as a publisher might hand it over, one file of each kind make-course handles."""
    os.makedirs(root)
    picture(os.path.join(root, "cover.png"), "blue")
    # A recording in a format that must be encoded again, at the top of the course.
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=330:duration=2", "-c:a", "libvorbis", os.path.join(root, "00_Intro talk.ogg"))
    basics = os.path.join(root, "2 Basics")
    os.makedirs(os.path.join(basics, "img"))
    # Name order compares numbers by value: "2 First", "3 Notes", "10 Second".
    video(os.path.join(basics, "2 First.webm"), 2, ["-c:v", "libvpx", "-b:v", "200k"], sound=False)
    chapters = os.path.join(root, "..", "chapters.txt")
    write(chapters, ";FFMETADATA1\ndescription=Second <lecture>\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\n"
                    "title=Opening\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=3000\ntitle=Main part\n")
    video(os.path.join(basics, "10 Second.mp4"), 3, ["-map", "0", "-map", "1", "-map_metadata", "2", "-map_chapters", "2",
                                                     "-c:v", "libx264", "-c:a", "aac"],
          extra=["-f", "ffmetadata", "-i", chapters])
    picture(os.path.join(basics, "img", "diagram one.png"), "green")
    write(os.path.join(basics, "3 Notes.md"),
          "# Reading notes\n\nSome *words* here.\n\n![diagram](img/diagram%20one.png)\n\n"
          "![remote](https://example.org/x.png) ![missing](img/none.png)\n\n"
          "[web](https://example.org/) [local](other.html) [script](javascript:alert(1))\n")
    write(os.path.join(basics, "notes.txt"), "not a course item\n")
    picture(os.path.join(basics, "q.png"), "red")
    write(os.path.join(basics, "exam.json"), json.dumps(EXAM))
    extra = os.path.join(root, "10 Extra")
    os.makedirs(os.path.join(extra, "deep"))
    picture(os.path.join(extra, "pic.webp"), "yellow")
    write(os.path.join(extra, "page.html"),
          "<html><head><title>A web page</title><style>p{color:red}</style><script>alert(1)</script></head>"
          "<body onload=\"x()\"><p onclick=\"y()\">Hello <b>there</b></p><img src=\"pic.webp\" alt=\"p\"></body></html>")
    ffmpeg("-f", "lavfi", "-i", "sine=frequency=550:duration=1", "-c:a", "libmp3lame", os.path.join(extra, "deep", "clip.mp3"))
    os.makedirs(os.path.join(root, "3 Empty"))
    write(os.path.join(root, "3 Empty", "readme.txt"), "nothing\n")


def make_course(source, out, *extra):
    return subprocess.run(["/usr/bin/python3", os.path.join(OPTIONS.source, "tools", "make-course", "make-course"),
                           source, out, "--pack", os.path.join(OPTIONS.build, "lumora-pack"), *extra],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def load(out):
    with open(os.path.join(out, "service", "course.json")) as f:
        return json.load(f)


def media_path(out, course, mid):
    return os.path.join(out, "delivery", course["lid"], course["seg"], course["cid"], mid + ".nolt")


class MakeCourse(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = os.path.join(OPTIONS.build, "testhome", "make_course")
        shutil.rmtree(cls.work, ignore_errors=True)
        cls.source = os.path.join(cls.work, "My_course")
        make_source(cls.source)
        cls.out = os.path.join(cls.work, "out")
        done = make_course(cls.source, cls.out, "--title", "Test course")
        if done.returncode != 0:
            raise AssertionError("make-course failed:\n" + done.stderr)
        cls.stderr = done.stderr
        cls.course = load(cls.out)

    def items(self):
        return self.course["data"]

    def test_order_kinds_and_titles(self):
        shown = [(i["type"], i["name"]) for i in self.items()]
        self.assertEqual(shown, [
            ("aud", "Intro talk"),
            ("seg", "Basics"), ("vid", "First"), ("txt", "Reading notes"), ("vid", "Second"), ("exm", "Basics check"),
            ("seg", "Extra"), ("aud", "clip"), ("txt", "A web page"),
        ])
        self.assertEqual(self.course["info"]["name"], "Test course")
        self.assertEqual(self.course["info"]["desc"], "2 videos, 2 recordings, 2 pages, 1 exam")
        self.assertIn("left out 2 Basics/notes.txt", self.stderr)
        self.assertIn("left out the folder 3 Empty", self.stderr)

    def test_ids_and_link(self):
        ids = [i["_id"] for i in self.items()]
        for value in ids + [self.course["lid"], self.course["cid"]]:
            self.assertRegex(value, r"^[0-9a-f]{24}$")
        self.assertEqual(len(set(ids)), len(ids))
        with open(os.path.join(self.out, "link.txt")) as f:
            self.assertEqual(f.read().strip(), "lumora://course/%s/%s" % (self.course["lid"], self.course["cid"]))

    def test_media_files_open_in_the_players_reader(self):
        # (title, has pictures, seconds)
        cases = [("Intro talk", False, 2), ("First", True, 2), ("Second", True, 3), ("clip", False, 1)]
        for title, pictures, seconds in cases:
            with self.subTest(title):
                item = next(i for i in self.items() if i.get("name") == title)
                path = media_path(self.out, self.course, item["_id"])
                probe = subprocess.run([os.path.join(OPTIONS.build, "lumora-pack"), "probe", path],
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                self.assertEqual(probe.returncode, 0, probe.stderr)
                streams = [json.loads(line) for line in probe.stdout.splitlines() if '"type":"stream"' in line]
                kinds = sorted("video" if "width" in s else "audio" for s in streams)
                # The silent webm gets a sound track: the player needs one.
                self.assertEqual(kinds, ["audio", "video"] if pictures else ["audio"])
                with open(path, "rb") as f:
                    header = 186 if f.read(1)[0] in (0, 2) else 184
                self.assertEqual(item["size"], [os.path.getsize(path) - header, 0])
                self.assertEqual(item["cdn"], [1, 0])
                self.assertAlmostEqual(item["time"] / 1000, seconds, delta=0.3)
                # A video shows a frame of its own; a recording without a cover shows the course's picture.
                self.assertTrue(os.path.getsize(os.path.join(self.out, "service", "data", item["img"])) > 0)
                self.assertEqual(item["img"] == self.course["info"]["img"], not pictures)

    def test_chapters_and_description_come_from_the_file(self):
        second = next(i for i in self.items() if i.get("name") == "Second")
        self.assertEqual(second["items"], [{"name": "Opening", "time": 0}, {"name": "Main part", "time": 1}])
        self.assertEqual(second["desc"], "Second &lt;lecture&gt;")

    def test_pages_keep_their_pictures_and_lose_what_cannot_work(self):
        notes = next(i for i in self.items() if i["type"] == "txt" and i["name"] == "Reading notes")
        self.assertNotIn("<h1", notes["text"])  # the title shows above the page already
        self.assertEqual(len(notes["imgs"]), 1)
        self.assertIn('src="/img/%s"' % notes["imgs"][0], notes["text"])
        with open(os.path.join(self.source, "2 Basics", "img", "diagram one.png"), "rb") as f, \
                open(os.path.join(self.out, "service", "data", notes["imgs"][0]), "rb") as g:
            self.assertEqual(f.read(), g.read())
        self.assertNotIn("example.org/x.png", notes["text"])
        self.assertNotIn("none.png", notes["text"])
        self.assertNotRegex(notes["text"], r"<p>\s*</p>")
        self.assertIn('href="https://example.org/"', notes["text"])
        self.assertNotIn("other.html", notes["text"])
        self.assertNotIn("javascript", notes["text"])
        self.assertIn("left out the picture https://example.org/x.png", self.stderr)
        self.assertIn("left out the picture img/none.png", self.stderr)
        self.assertEqual(notes["time"], 1)

        page = next(i for i in self.items() if i["type"] == "txt" and i["name"] == "A web page")
        for gone in ("<script", "alert", "<style", "color:red", "onload", "onclick", "<title"):
            self.assertNotIn(gone, page["text"])
        self.assertIn("<p>Hello <b>there</b></p>", page["text"])
        # WebP is converted for the viewer.
        self.assertEqual(len(page["imgs"]), 1)
        self.assertTrue(page["imgs"][0].endswith(".png"))
        with open(os.path.join(self.out, "service", "data", page["imgs"][0]), "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

    def test_exam(self):
        exam = next(i for i in self.items() if i["type"] == "exm")
        self.assertEqual(exam["exam"], {"time": 5, "mark": 60, "wait": 2, "preq": 1, "online": 0})
        first, second = exam["items"]
        self.assertEqual(first["desc"], "<p>Is 1 &lt; 2 &amp; 2 &gt; 1?</p>")
        self.assertEqual(first["opts"], ["Yes", "No &lt;never&gt;"])
        self.assertEqual(second["opts"][0], "Red")
        self.assertTrue(os.path.isfile(os.path.join(self.out, "service", "data", second["img"])))
        self.assertNotEqual(first["_id"], second["_id"])

    def test_course_picture(self):
        self.assertEqual(self.course["info"]["img"], "cover.png")
        with open(os.path.join(self.source, "cover.png"), "rb") as f, \
                open(os.path.join(self.out, "service", "data", "cover.png"), "rb") as g:
            self.assertEqual(f.read(), g.read())

    def test_the_course_service_serves_it(self):
        service = subprocess.Popen([os.path.join(OPTIONS.build, "lumora-service"), "--port", "0", "--course",
                                    os.path.join(self.out, "service"), "--db", os.path.join(self.work, "service.db")],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            line = service.stdout.readline()
            self.assertTrue(line.startswith("port "), "the service refused the course: " + service.stderr.read()
                            if not line else line)
            base = "http://127.0.0.1:%s/" % line.split()[1]
            query = "?p=1&v=33&u=4c756d6f7261506c61796572"
            body = bytes([11, 1, 18]) + bytes(16) + struct.pack(">H", 33) + bytes.fromhex(self.course["lid"]) \
                + bytes.fromhex(self.course["cid"]) + struct.pack(">q", 0)
            body += struct.pack(">I", zlib.crc32(body))
            request = urllib.request.Request(base + query, data=body,
                                             headers={"Content-Type": "application/octet-stream"})
            with urllib.request.urlopen(request, timeout=10) as answer:
                sent = json.loads(answer.read())
            self.assertEqual(sent["crs"]["data"], self.course["data"])
            self.assertEqual(sent["lcn"]["info"]["seg"], self.course["seg"])
            with urllib.request.urlopen(base + "img/" + self.course["info"]["img"] + query, timeout=10) as answer:
                self.assertEqual(answer.read()[:8], b"\x89PNG\r\n\x1a\n")
        finally:
            service.terminate()
            service.communicate(timeout=10)


class Rebuild(unittest.TestCase):
    def setUp(self):
        self.work = os.path.join(OPTIONS.build, "testhome", "make_course_rebuild")
        shutil.rmtree(self.work, ignore_errors=True)
        self.source = os.path.join(self.work, "src")
        os.makedirs(os.path.join(self.source, "Part"))
        video(os.path.join(self.source, "Part", "a.mp4"), 1, ["-c:v", "libx264", "-c:a", "aac"])
        video(os.path.join(self.source, "Part", "b.mp4"), 1, ["-c:v", "libx264", "-c:a", "aac"])
        self.out = os.path.join(self.work, "out")
        done = make_course(self.source, self.out)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.first = load(self.out)

    def inode(self, course, name):
        item = next(i for i in course["data"] if i["name"] == name)
        return os.stat(media_path(self.out, course, item["_id"])).st_ino

    def test_keeps_the_course_and_reuses_unchanged_media(self):
        before = {n: self.inode(self.first, n) for n in ("a", "b")}
        later = time.time() + 5
        os.utime(os.path.join(self.source, "Part", "b.mp4"), (later, later))
        time.sleep(0.01)
        done = make_course(self.source, self.out)
        self.assertEqual(done.returncode, 0, done.stderr)
        second = load(self.out)
        self.assertEqual((second["lid"], second["cid"]), (self.first["lid"], self.first["cid"]))
        # An unchanged file keeps its item; a changed one gets a new id, so a player that holds (part of) the
        # old packed file fetches the new one instead of resuming into it or keeping the old picture.
        ids = {i["name"]: i["_id"] for i in self.first["data"]}
        new_ids = {i["name"]: i["_id"] for i in second["data"]}
        self.assertEqual(new_ids["Part"], ids["Part"])
        self.assertEqual(new_ids["a"], ids["a"])
        self.assertNotEqual(new_ids["b"], ids["b"])
        self.assertGreater(second["sync"], self.first["sync"])
        self.assertEqual(self.inode(second, "a"), before["a"])     # unchanged: the packed file is kept
        self.assertNotEqual(self.inode(second, "b"), before["b"])  # touched: packed again
        self.assertIn("packing Part/b.mp4", done.stderr)
        self.assertNotIn("packing Part/a.mp4", done.stderr)

    def test_a_broken_source_changes_nothing(self):
        def exam(value):
            return lambda: write(os.path.join(self.source, "Part", "exam.json"),
                                 value if isinstance(value, str) else json.dumps(value))

        def question(**changes):
            q = {"question": "Q?", "answers": ["A", "B"]}
            q.update(changes)
            return exam({"questions": [q]})

        cases = [
            ("not JSON", exam("{\"questions\": ["), "Part/exam.json is not valid JSON"),
            ("a list", exam([]), "must hold one JSON object"),
            ("unknown key", exam({"questions": [], "minuts": 3}), "unknown key minuts"),
            ("no questions", exam({"questions": []}), "\"questions\" must be a list of at least one question"),
            ("pass above 100", exam({"pass": 150, "questions": [{"question": "Q", "answers": ["A", "B"]}]}),
             "\"pass\" must be a whole number from 0 to 100"),
            ("gate as text", exam({"gate": "yes", "questions": [{"question": "Q", "answers": ["A", "B"]}]}),
             "\"gate\" must be true or false"),
            ("one answer", question(answers=["A"]), "question 1: \"answers\" must list two to four texts"),
            ("five answers", question(answers=list("ABCDE")), "question 1: \"answers\" must list two to four"),
            ("empty question", question(question=" "), "question 1: \"question\" must be a text"),
            ("missing picture", question(picture="gone.png"), "the picture 'gone.png' is not a file"),
            ("unknown question key", question(answer="A"), "question 1: unknown key answer"),
            ("page not UTF-8", lambda: write_bytes(os.path.join(self.source, "Part", "p.html"), b"\xff\xfe\xfa"),
             "Part/p.html is not UTF-8 text"),
        ]
        with open(os.path.join(self.out, "service", "course.json"), "rb") as f:
            kept = f.read()
        for name, spoil, message in cases:
            with self.subTest(name):
                for leftover in ("exam.json", "p.html"):
                    if os.path.exists(os.path.join(self.source, "Part", leftover)):
                        os.remove(os.path.join(self.source, "Part", leftover))
                spoil()
                done = make_course(self.source, self.out)
                self.assertEqual(done.returncode, 1, done.stdout)
                self.assertIn(message, done.stderr)
                self.assertIn("nothing was written", done.stderr)
                self.assertNotIn("Traceback", done.stderr)
                with open(os.path.join(self.out, "service", "course.json"), "rb") as f:
                    self.assertEqual(f.read(), kept)
                self.assertFalse(os.path.exists(self.out + ".partial"))

    def test_refuses_folders_that_are_not_its_own(self):
        stranger = os.path.join(self.work, "stranger")
        write(os.path.join(stranger, "important.txt"), "keep me\n")
        cases = [
            ("inside the source", os.path.join(self.source, "out"), "OUT must lie outside SOURCE"),
            ("a folder of something else", stranger, "holds something other than a course"),
        ]
        for name, out, message in cases:
            with self.subTest(name):
                done = make_course(self.source, out)
                self.assertEqual(done.returncode, 1)
                self.assertIn(message, done.stderr)
        self.assertEqual(os.listdir(stranger), ["important.txt"])
        self.assertFalse(os.path.exists(os.path.join(self.source, "out")))

    def test_low_complexity_files(self):
        done = make_course(self.source, self.out, "--low")
        self.assertEqual(done.returncode, 0, done.stderr)
        course = load(self.out)
        for item in (i for i in course["data"] if i["type"] == "vid"):
            low = media_path(self.out, course, item["_id"])[:-len(".nolt")] + "L.nolt"
            self.assertTrue(os.path.isfile(low))
            self.assertGreater(item["size"][1], 0)
            self.assertLess(item["size"][1], os.path.getsize(low))  # the header is not counted
            self.assertEqual(item["cdn"], [1, 1])
        # Asking for them changes what is made, so nothing of the build without them is reused.
        self.assertIn("packing Part/a.mp4", done.stderr)

    def test_a_folder_that_leads_back_is_read_once(self):
        os.symlink(self.source, os.path.join(self.source, "Part", "loop"))
        done = make_course(self.source, self.out)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("left out Part/loop: it leads back into a folder already read", done.stderr)
        self.assertEqual([i["name"] for i in load(self.out)["data"]], ["Part", "a", "b"])

    def test_an_output_that_cannot_be_written(self):
        # A plain file where a parent folder should be (root ignores permission bits).
        write(os.path.join(self.work, "plain"), "x")
        done = make_course(self.source, os.path.join(self.work, "plain", "out"))
        self.assertEqual(done.returncode, 1)
        self.assertIn("cannot write", done.stderr)
        self.assertIn("nothing was written", done.stderr)
        self.assertNotIn("Traceback", done.stderr)

    def test_hostile_names_and_references(self):
        # A file name that is not UTF-8 (as from an old archive), quotes and a line break in names.
        part = os.path.join(self.source, "Part").encode()
        shutil.copy(os.path.join(self.source, "Part", "a.mp4"), part + b"/caf\xe9.mp4")
        shutil.copy(os.path.join(self.source, "Part", "a.mp4"), os.path.join(self.source, "Part", "it's \"x\"\nz.mp4"))
        # Pages hand "/img" to the player, which turns every "/img" of a page into its picture folder.
        write(os.path.join(self.source, "Part", "page.html"),
              "<link rel=\"stylesheet\" href=\"https://example.org/x.css\"><p>Files in /img stay. "
              "<a href=\"https://example.org/img/a\">web</a></p><table background=\"../../x.png\"><tr>"
              "<td style=\"background-image: URL(../../x.png)\">cell</td></tr></table>")
        done = make_course(self.source, self.out)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertNotIn("Traceback", done.stderr)
        course = load(self.out)
        names = [i["name"] for i in course["data"]]
        self.assertIn("caf\ufffd", names)
        self.assertIn("it's \"x\" z", names)
        page = next(i for i in course["data"] if i["type"] == "txt")
        self.assertNotIn("/img", page["text"])
        # What would load a picture or style from elsewhere is left out.
        for gone in ("x.css", "x.png", "<link"):
            self.assertNotIn(gone, page["text"])
        self.assertIn("cell", page["text"])
        self.assertIn("https:&#47;&#47;example.org&#47;img&#47;a", page["text"].replace("/", "&#47;"))

    def test_pictures_outside_the_course_folder_are_refused(self):
        picture(os.path.join(self.work, "private.png"))
        with open(os.path.join(self.out, "service", "course.json"), "rb") as f:
            kept = f.read()
        for reference in ("../../private.png", os.path.join(self.work, "private.png")):
            with self.subTest(reference):
                write(os.path.join(self.source, "Part", "exam.json"), json.dumps(
                    {"questions": [{"question": "Q?", "answers": ["A", "B"], "picture": reference}]}))
                done = make_course(self.source, self.out)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn("is not a file beside exam.json", done.stderr)
                with open(os.path.join(self.out, "service", "course.json"), "rb") as f:
                    self.assertEqual(f.read(), kept)

    def test_a_folder_without_lectures(self):
        empty = os.path.join(self.work, "empty")
        write(os.path.join(empty, "notes.pdf"), "%PDF-1.4\n")
        done = make_course(empty, os.path.join(self.work, "empty-out"))
        self.assertEqual(done.returncode, 1)
        self.assertIn("holds no video, audio, page or exam.json", done.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.work, "empty-out")))


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
