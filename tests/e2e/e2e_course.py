#!/usr/bin/python3
"""End to end, an author's first run: a folder of two videos (one in a format the packer must encode again)
and a Markdown page with a picture, made at test time with ffmpeg, becomes a course with
tools/make-course/make-course; scripts/demo.sh --course serves it and starts the real player under Xvfb,
where the course is opened, both videos are played to their end and the page is read. Afterwards the
downloaded files must equal the delivery host's and the course service must hold a viewing report of each
video.

Runs inside `xvfb-run ... dbus-run-session -- e2e_course.py --source DIR --build DIR`."""
import filecmp
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import time

from driver import Driver, Failure, command_line, run

TITLE = "My First Course"
PAGE_TEXT = "Every lecture keeps its place"


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", *args], check=True)


def make_source(root):
    lesson = os.path.join(root, "1 First steps")
    os.makedirs(os.path.join(lesson, "pictures"))
    ffmpeg("-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=8", "-f", "lavfi",
           "-i", "sine=frequency=440:duration=8", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
           "-shortest", os.path.join(lesson, "01 Welcome.mp4"))
    # Longer than five seconds each: shorter viewing is not reported.
    ffmpeg("-f", "lavfi", "-i", "smptehdbars=size=640x360:rate=25:duration=10", "-f", "lavfi",
           "-i", "sine=frequency=660:duration=10", "-c:v", "libvpx", "-b:v", "300k", "-c:a", "libvorbis",
           "-shortest", os.path.join(lesson, "02 Details.webm"))
    ffmpeg("-f", "lavfi", "-i", "color=c=orange:size=320x180", "-frames:v", "1",
           os.path.join(lesson, "pictures", "figure.png"))
    with open(os.path.join(lesson, "03 Reading.md"), "w") as f:
        f.write("# Reading\n\n%s, even after the player closes.\n\n![a figure](pictures/figure.png)\n" % PAGE_TEXT)


def page_text(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return ""
    return text.getText(0, text.characterCount)


class CourseSession(Driver):
    def run(self):
        self.start(["--course", self.options.demo])
        self.open_course(TITLE, "First steps")

        self.open_item("First steps", "Welcome")
        self.wait_position("first video to its end", lambda at, length: length == 8 and at >= 7, timeout=90)
        self.shot("first-video-ended")

        self.open_item("First steps", "Details")
        self.wait_position("second video to its end", lambda at, length: length == 10 and at >= 9, timeout=90)
        self.shot("second-video-ended")

        # Opening the page closes the video, which sends its viewing report.
        self.open_item("First steps", "Reading")
        # The text viewer is a text widget: its words are behind the accessible text interface.
        self.find("the page's text", lambda n: PAGE_TEXT in page_text(n), timeout=30)
        self.shot("page")
        self.wait_reports(timeout=30)

        self.exit_by_button()

    def videos(self):
        with open(os.path.join(self.options.demo, "service", "course.json")) as f:
            course = json.load(f)
        return [i for i in course["data"] if i["type"] == "vid"]

    def reported(self):
        path = os.path.join(self.options.profile, "service.db")
        if not os.path.exists(path):
            return set()
        service = sqlite3.connect(path)
        try:
            return {row[0] for row in service.execute("SELECT item FROM reports WHERE type = 110")}
        except sqlite3.OperationalError:
            return set()  # the service has not made its tables yet
        finally:
            service.close()

    def wait_reports(self, timeout):
        end = time.time() + timeout
        wanted = {v["_id"] for v in self.videos()}
        while time.time() < end:
            if wanted <= self.reported():
                return
            time.sleep(0.5)
        missing = [v["name"] for v in self.videos() if v["_id"] not in self.reported()]
        raise Failure("no viewing report of %s reached the course service" % ", ".join(missing))

    def check(self):
        videos = self.videos()
        if [v["name"] for v in videos] != ["Welcome", "Details"]:
            raise Failure("the course holds the videos %r" % [v["name"] for v in videos])
        for video in videos:
            source = self.delivery_file(video["_id"])
            target = os.path.join(self.options.profile, "course", video["_id"] + ".nolt")
            if not os.path.exists(target) or not filecmp.cmp(source, target, shallow=False):
                raise Failure("the downloaded %s differs from the delivery host's file" % video["name"])
        store = sqlite3.connect(os.path.join(self.options.profile, "data", "Lumora", "qv5.db"))
        left = store.execute("SELECT COUNT(*) FROM uploads").fetchone()[0]
        if left:
            raise Failure("%d reports are still queued" % left)
        print("both videos played to their end and downloaded whole; their viewing reports reached the service")


def main():
    options = command_line()
    work = os.path.join(options.build, "e2e-course")
    shutil.rmtree(work, ignore_errors=True)
    # A space in the path, as authors name folders: the delivery host must still find the files.
    options.demo = os.path.join(work, "My course")
    options.profile = os.path.join(work, "profile")
    options.shots = os.path.join(work, "shots")
    options.log = os.path.join(work, "player.log")
    os.makedirs(options.shots)

    make_source(os.path.join(work, "videos"))
    made = subprocess.run(["/usr/bin/python3", os.path.join(options.source, "tools", "make-course", "make-course"),
                           os.path.join(work, "videos"), options.demo, "--title", TITLE,
                           "--pack", os.path.join(options.build, "lumora-pack")])
    if made.returncode != 0:
        print("FAILED: make-course ended with status %d" % made.returncode, flush=True)
        return 1

    return run(CourseSession(options), "end-to-end run of a made course passed; screenshots in " + options.shots)


if __name__ == "__main__":
    sys.exit(main())
