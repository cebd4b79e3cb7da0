"""What the end-to-end tests share: the real player started by scripts/demo.sh under Xvfb, driven by mouse
and keyboard (xdotool) with the widgets found through the accessibility tree (AT-SPI), and screenshots of
every step."""
import argparse
import os
import re
import signal
import subprocess
import time

import pyatspi


class Failure(Exception):
    pass


def plain(node):
    """A widget's text without markup or direction marks (rich-text labels report their source)."""
    return re.sub(r"<[^>]+>", "", node.name or "").strip("\u200e\u200f \n")


def command_line():
    """The options CMake passes: --source (the checkout) and --build (the build folder)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    return parser.parse_args()


def run(session, passed):
    """Runs the session and then its checks, stops the player whatever happened, and says how it went.
    Returns the exit status."""
    try:
        session.run()
        session.check()
    except Failure as failure:
        print("FAILED: %s (screenshots in %s)" % (failure, session.options.shots), flush=True)
        return 1
    finally:
        session.stop()
    print(passed)
    return 0


class Driver:
    """The real player started by scripts/demo.sh, seen through the accessibility tree and driven with
    xdotool. options: source, build, profile, shots, log (and demo, the course folder)."""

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

    def start(self, args=(), env_extra=None):
        """Runs scripts/demo.sh with args until the player's window is in the accessibility tree."""
        env = dict(os.environ)
        env.pop("QT_QPA_PLATFORM", None)
        env.update({
            "LUMORA_BUILD_DIR": self.options.build,
            "LUMORA_DEMO_PROFILE": self.options.profile,
            "LUMORA_DEMO_RATE": "4m",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
        })
        env.update(env_extra or {})
        # Qt joins the accessibility bus reliably only when the bus appears after the player has started
        # (it then connects before it registers), so the bus is started once the player's window exists.
        for attempt in range(3):
            with open(self.options.log, "ab") as log:
                self.player = subprocess.Popen(["bash", os.path.join(self.options.source, "scripts", "demo.sh"), *args],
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

    def open_course(self, title, segment):
        """Clicks the course's tile in the list and waits for the course to show the segment, with a
        screenshot before and after."""
        tile = self.find_text(title, timeout=60, role="label")
        self.shot("course-list")
        self.click(tile)
        self.find_text(segment, timeout=60, role="label")
        self.shot("course-open")

    def exit_by_button(self):
        """Ends the player with its Exit button, as a user would."""
        self.click(self.find_button("Exit"))
        try:
            self.player.wait(60)
        except subprocess.TimeoutExpired:
            raise Failure("the player did not end after its Exit button")

    def open_item(self, segment, title):
        """Clicks an item's row, opening its segment first when the row is folded away."""
        try:
            row = self.find_text(title, timeout=2, role="label", quiet=True)
        except Failure:
            self.click(self.find_text(segment, role="label"))
            row = self.find_text(title, role="label")
        self.click(row)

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
