#!/usr/bin/python3
"""End to end: the real player on the demo course under Xvfb, driven by mouse and keyboard (xdotool) with
the widgets found through the accessibility tree (AT-SPI). Checks from outside what a user's session leaves
behind: the downloaded media file, the stored position, the reports at the course service, an empty upload
queue. Screenshots of every step go to --shots.

Runs inside `xvfb-run ... dbus-run-session -- e2e_demo.py --source DIR --build DIR`."""
import base64
import filecmp
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import time

from driver import Driver, Failure, command_line, plain, run

WELCOME = "4c756d6f72614974656d0001"
EXAM = "4c756d6f72614974656d0006"
GATED = "4c756d6f72614974656d0008"


class Session(Driver):
    def run(self):
        self.start(env_extra={"LUMORA_DEMO_DIR": self.options.demo})
        self.open_course("Lumora Demo Course", "Getting started")
        self.open_item("Getting started", "Welcome to Lumora")
        self.wait_position("playing", lambda at, length: length == 90 and at >= 3, timeout=90)
        self.shot("playing")

        # Captions: the first lecture offers English and Farsi behind the CC button; with English on and
        # playback back at the start, the first cue shows over the picture.
        subprocess.run(["xdotool", "mousemove", "--sync", "270", "300", "mousemove", "--sync", "300", "320"],
                       check=False)
        self.click(self.find_button("Captions"))
        # The menu holds the keyboard while it is open: the first Down marks "Off", the second "English".
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "--delay", "150", "Down", "Down", "Return"], check=True)
        self.key("Left")
        self.find("the first cue", lambda n: plain(n) == "Welcome to Lumora.", timeout=30)
        self.shot("captions")
        # Going back for the cue cut the first stretch short; only stretches over 5 s make a viewing report.
        self.wait_position("playing on from the start", lambda at, length: at >= 7, timeout=30)

        before = self.position()[0]
        self.key("Right")
        self.wait_position("seek forward", lambda at, length: at >= before + 9, timeout=30)
        self.shot("seeked")

        self.key("space")
        time.sleep(1.5)
        paused_at = self.position()[0]
        time.sleep(2.5)
        if self.position()[0] != paused_at:
            raise Failure("the position moves on after pausing")
        self.shot("paused")

        # The playing file completes from the delivery host while it plays.
        self.wait_file(WELCOME, timeout=120)

        self.take_exam()

        self.open_item("After the exam", "Well done")
        self.wait_position("gated item plays", lambda at, length: length == 30 and at >= 2, timeout=90)
        self.shot("gated-item-plays")

        self.exit_by_button()
        self.shot("closed")

    def take_exam(self):
        with open(os.path.join(self.options.demo, "service", "course.json")) as f:
            document = json.load(f)
        exam = next(item for item in document["data"] if item["_id"] == EXAM)
        self.open_item("Reading and exams", exam["name"])
        self.click(self.find_text("Start exam"))
        self.shot("exam-started")
        for question in exam["items"]:
            right = re.sub("<[^>]+>", "", question["opts"][0])
            # The option's label sits in one row with its radio button.
            label = self.find("option " + right, lambda n: n.getRoleName() == "label" and plain(n) == right)
            row = label.parent
            radio = next((row.getChildAtIndex(i) for i in range(row.childCount)
                          if row.getChildAtIndex(i).getRoleName() == "radio button"), None)
            if radio is None:
                raise Failure("no radio button beside option %r" % right)
            self.click(radio)
        self.shot("exam-answered")
        self.click(self.find_text("End exam"))
        # The demo runs in English, and the exam page speaks the interface's language.
        self.find("the passed result", lambda n: "you reached the minimum score." in (n.name or ""))
        self.shot("exam-passed")

    # ---- what the session left behind

    def check(self):
        source, target = self.delivery_file(WELCOME), os.path.join(self.options.profile, "course", WELCOME + ".nolt")
        if not filecmp.cmp(source, target, shallow=False):
            raise Failure("the downloaded lecture differs from the delivery host's file")
        store = sqlite3.connect(os.path.join(self.options.profile, "data", "Lumora", "qv5.db"))
        row = store.execute("SELECT num FROM metas WHERE id = ? AND key = 0", (bytes.fromhex(WELCOME),)).fetchone()
        if not row or row[0] < 10:
            raise Failure("metas holds no position for the lecture: %r" % (row,))
        # Progress: the lecture keeps what it showed, and the course summary behind the tile counts the pass.
        if not store.execute("SELECT 1 FROM metas WHERE id = ? AND key = 2", (bytes.fromhex(WELCOME),)).fetchone():
            raise Failure("metas holds no watched stretches for the lecture")
        summary = store.execute("SELECT buf FROM metas WHERE key = 3").fetchone()
        raw = (summary[0] or b"") if summary else b""
        summary = json.loads((raw.encode() if isinstance(raw, str) else bytes(raw)).decode() or "{}")
        if summary.get("done", 0) < 1 or summary.get("listed", 0) < summary.get("done", 0):
            raise Failure("the course summary does not count the passed exam: %r" % summary)
        # The report of the lecture that plays while the player closes stays queued for the next start;
        # whether there is one depends on how long the closing took (only stretches over 5 s count).
        left = [bytes(row[0]) for row in store.execute("SELECT body FROM uploads")]
        left = [body for body in left if body[45:57] != bytes.fromhex(GATED)]
        if left:
            raise Failure("%d reports are still queued" % len(left))
        user = json.loads(store.execute("SELECT user FROM packages").fetchone()[0] or "{}")
        if EXAM not in user.get("exams", []):
            raise Failure("the passed exam is not in the account record: %r" % user)
        service = sqlite3.connect(os.path.join(self.options.profile, "service.db"))
        views = service.execute("SELECT stretches FROM reports WHERE type = 110 AND item = ?", (WELCOME,)).fetchall()
        if not views:
            raise Failure("no viewing report for the lecture reached the service")
        results = service.execute("SELECT passed FROM reports WHERE type = 111 AND item = ?", (EXAM,)).fetchall()
        if [r[0] for r in results] != [1]:
            raise Failure("the service holds exam results %r, expected one pass" % (results,))
        self.check_log(store)
        print("media identical, position %d s stored, viewing report %s and exam result at the service, "
              "upload queue empty" % (row[0], views[0][0]))

    def check_log(self, store):
        """The installation id and the course key travel to the service only, never to the output."""
        client = store.execute("SELECT val FROM configs WHERE key = 'client'").fetchone()
        if not client or not client[0]:
            raise Failure("the store holds no installation id")
        client = bytes(client[0]) if not isinstance(client[0], str) else client[0].encode()
        with open(os.path.join(self.options.demo, "link.txt")) as link:
            lid, cid = link.read().strip().split("/")[-2:]
        with open(self.options.log, "rb") as log:
            output = log.read()
        if not output:
            raise Failure("the player's output was not captured")
        raw = bytes.fromhex(client.decode())
        for name, secret in (("installation id", client.lower()), ("installation id", client.upper()),
                             ("installation id", base64.b64encode(raw)), ("installation id", raw),
                             ("package id", lid.encode()), ("course id", cid.encode())):
            if secret in output or secret.lower() in output.lower():
                raise Failure("the %s appears in the player's output (%s)" % (name, self.options.log))


def main():
    options = command_line()
    options.demo = os.path.join(options.build, "demo")
    options.profile = os.path.join(options.build, "e2e", "profile")
    options.shots = os.path.join(options.build, "e2e", "shots")
    options.log = os.path.join(options.build, "e2e", "player.log")
    shutil.rmtree(os.path.join(options.build, "e2e"), ignore_errors=True)
    os.makedirs(options.shots)

    return run(Session(options), "end-to-end run passed; screenshots in " + options.shots)


if __name__ == "__main__":
    sys.exit(main())
