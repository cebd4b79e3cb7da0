#!/usr/bin/python3
"""End to end: the real player on the demo course under Xvfb, driven by mouse and keyboard (xdotool) with
the widgets found through the accessibility tree (AT-SPI). Checks from outside what a user's session leaves
behind: the downloaded media file, the stored position, the reports at the course service, an empty upload
queue. Screenshots of every step go to --shots.

Runs inside `xvfb-run ... dbus-run-session -- e2e_demo.py --source DIR --build DIR`."""
import argparse
import base64
import filecmp
import json
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import time

import pyatspi

WELCOME = "4c756d6f72614974656d0001"
EXAM = "4c756d6f72614974656d0006"
GATED = "4c756d6f72614974656d0008"


class Failure(Exception):
    pass


def plain(node):
    """A widget's text without markup or direction marks (rich-text labels report their source)."""
    return re.sub(r"<[^>]+>", "", node.name or "").strip("\u200e\u200f \n")


class Session:
    def __init__(self, options):
        self.options = options
        self.step = 0
        self.player = None

    # ---- screen and input

    def shot(self, name, controls=True):
        if controls:
            # A pointer movement over the picture brings the hidden bars back for the picture.
            subprocess.run(["xdotool", "mousemove", "--sync", "270", "300", "mousemove", "--sync", "12", "130"],
                           check=False)
            time.sleep(0.3)
        self.step += 1
        path = os.path.join(self.options.shots, "%02d-%s.png" % (self.step, name))
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size", "1280x800",
                        "-i", os.environ["DISPLAY"], "-frames:v", "1", path], check=False)
        print("step %d: %s" % (self.step, name), flush=True)

    def click(self, node):
        self.reveal(node)
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if box.width <= 0 or box.height <= 0:
            raise Failure("cannot click %r: it has no area" % node.name)
        x, y = box.x + box.width // 2, box.y + box.height // 2
        subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"], check=True)

    def reveal(self, node):
        """Scrolls the pane under the widget with the mouse wheel until the widget lies inside the window."""
        window = self.app().getChildAtIndex(0).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        last = None
        for _ in range(60):
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            middle = box.y + box.height // 2
            if window.y + 80 <= middle <= window.y + window.height - 20:
                return
            if middle == last and window.y < middle < window.y + window.height:
                return  # the pane cannot scroll further and the widget is in sight
            last = middle
            # Wheel over the widget's own column, inside the window.
            x = min(max(box.x + box.width // 2, window.x + 20), window.x + window.width - 20)
            y = window.y + window.height // 2
            subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "5" if middle > y else "4"],
                           check=True)
            time.sleep(0.15)
        raise Failure("cannot scroll %r into the window" % node.name)

    def key(self, name):
        # No window manager runs here: give the player's window the input focus directly.
        window = self.window()
        if window:
            subprocess.run(["xdotool", "windowfocus", window], check=False, stderr=subprocess.DEVNULL)
        subprocess.run(["xdotool", "key", name], check=True)

    # ---- the accessibility tree

    def app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            if child is not None and child.name == "Lumora":
                return child
        return None

    def nodes(self, hidden=False):
        root = self.app()
        if root is None:
            return
        stack = [root]
        while stack:
            node = stack.pop()
            try:
                if not hidden and not node.getState().contains(pyatspi.STATE_SHOWING) and node is not root:
                    continue
                yield node
                for i in range(node.childCount - 1, -1, -1):
                    child = node.getChildAtIndex(i)
                    if child is not None:
                        stack.append(child)
            except Exception:
                continue  # a widget that went away while we looked

    def find(self, what, test, timeout=30, quiet=False):
        end = time.time() + timeout
        while time.time() < end:
            for node in self.nodes():
                try:
                    if test(node):
                        return node
                except Exception:
                    pass
            time.sleep(0.25)
        if not quiet:
            self.shot("failed-" + re.sub(r"[^a-z0-9]+", "-", what.lower()).strip("-"))
        raise Failure("not found within %d s: %s" % (timeout, what))

    def find_text(self, text, timeout=30, role=None, quiet=False):
        def test(node):
            return text in plain(node) and (role is None or node.getRoleName() == role)
        return self.find(text, test, timeout, quiet)

    def find_button(self, tip, timeout=30):
        # Icon buttons carry their tool tip as description.
        return self.find("button " + tip, lambda n: n.getRoleName() == "push button" and
                         (n.description == tip or n.name == tip), timeout)

    def position(self):
        """(position, duration) in seconds from the foot bar's time label, or None. The label keeps
        counting while the bars are hidden."""
        for node in self.nodes(hidden=True):
            match = re.fullmatch(r"(-?)([\d:]+)/([\d:]+)", plain(node))
            if match:
                def seconds(text):
                    total = 0
                    for part in text.split(":"):
                        total = total * 60 + int(part)
                    return total
                duration = seconds(match.group(3))
                shown = seconds(match.group(2))
                return (duration - shown if match.group(1) else shown), duration
        return None

    def wait_position(self, what, test, timeout=60):
        end = time.time() + timeout
        last = None
        while time.time() < end:
            last = self.position()
            if last and test(*last):
                return last
            time.sleep(0.25)
        self.shot("failed-" + what.replace(" ", "-"))
        raise Failure("%s: the time label reads %r" % (what, last))

    # ---- the run

    def start(self):
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)
        env.update({
            "LUMORA_BUILD_DIR": self.options.build,
            "LUMORA_DEMO_DIR": self.options.demo,
            "LUMORA_DEMO_PROFILE": self.options.profile,
            "LUMORA_DEMO_RATE": "4m",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
        })
        # Qt joins the accessibility bus reliably only when the bus appears after the player has started
        # (it then connects before it registers), so the bus is started once the player's window exists.
        for attempt in range(3):
            with open(self.options.log, "ab") as log:
                self.player = subprocess.Popen(["bash", os.path.join(self.options.source, "scripts", "demo.sh")],
                                               env=env, start_new_session=True, stdout=log, stderr=subprocess.STDOUT)
            end = time.time() + (240 if attempt == 0 else 60)  # the first start may build the demo course
            while time.time() < end and not self.window():
                if self.player.poll() is not None:
                    raise Failure("the demo ended before its window appeared (status %d)" % self.player.returncode)
                time.sleep(0.5)
            subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                            "org.a11y.Bus.GetAddress"], stdout=subprocess.DEVNULL, check=True)
            end = time.time() + 20
            while time.time() < end:
                if self.app() is not None:
                    return
                time.sleep(0.5)
            print("the player did not join the accessibility registry; starting it again", flush=True)
            self.stop()
        raise Failure("the player's window never appeared in the accessibility tree")

    def window(self):
        found = subprocess.run(["xdotool", "search", "--name", "^Lumora$"],
                               capture_output=True, text=True).stdout.split()
        return found[0] if found else None

    def stop(self):
        if self.player and self.player.poll() is None:
            os.killpg(self.player.pid, signal.SIGTERM)
            self.player.wait(20)

    def run(self):
        self.start()
        tile = self.find_text("Lumora Demo Course", timeout=60, role="label")
        self.shot("course-list")
        self.click(tile)

        self.find_text("Getting started", timeout=60, role="label")
        self.shot("course-open")
        self.open_item("Getting started", "Welcome to Lumora")
        self.wait_position("playing", lambda at, length: length == 90 and at >= 3, timeout=90)
        self.shot("playing")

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

        self.click(self.find_button("Exit"))
        try:
            self.player.wait(60)
        except subprocess.TimeoutExpired:
            raise Failure("the player did not end after its Exit button")
        self.shot("closed")

    def open_item(self, segment, title):
        """Clicks an item's row, opening its segment first when the row is folded away."""
        try:
            row = self.find_text(title, timeout=2, role="label", quiet=True)
        except Failure:
            self.click(self.find_text(segment, role="label"))
            row = self.find_text(title, role="label")
        self.click(row)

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
        self.find("the passed result", lambda n: "\u062d\u062f\u0627\u0642\u0644 \u0646\u0645\u0631\u0647 \u06a9\u0633\u0628 \u0634\u062f" in (n.name or ""))
        self.shot("exam-passed")

    def wait_file(self, mid, timeout):
        source = self.delivery_file(mid)
        target = os.path.join(self.options.profile, "course", mid + ".nolt")
        end = time.time() + timeout
        while time.time() < end:
            if os.path.exists(target) and os.path.getsize(target) == os.path.getsize(source):
                return
            time.sleep(0.5)
        raise Failure("%s did not complete (%s bytes of %d)" % (
            target, os.path.getsize(target) if os.path.exists(target) else "no", os.path.getsize(source)))

    def delivery_file(self, mid):
        for folder, _, files in os.walk(os.path.join(self.options.demo, "delivery")):
            if mid + ".nolt" in files:
                return os.path.join(folder, mid + ".nolt")
        raise Failure("no delivery file for " + mid)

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
        left = store.execute("SELECT COUNT(*) FROM uploads").fetchone()[0]
        if left:
            raise Failure("%d reports are still queued" % left)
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
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    options = parser.parse_args()
    options.demo = os.path.join(options.build, "demo")
    options.profile = os.path.join(options.build, "e2e", "profile")
    options.shots = os.path.join(options.build, "e2e", "shots")
    options.log = os.path.join(options.build, "e2e", "player.log")
    shutil.rmtree(os.path.join(options.build, "e2e"), ignore_errors=True)
    os.makedirs(options.shots)

    session = Session(options)
    try:
        session.run()
        session.check()
    except Failure as failure:
        print("FAILED: %s (screenshots in %s)" % (failure, options.shots), flush=True)
        return 1
    finally:
        session.stop()
    print("end-to-end run passed; screenshots in " + options.shots)
    return 0


if __name__ == "__main__":
    sys.exit(main())
