"""Writes a course that the reference course service (lumora-service) and the delivery nginx serve: the
service's course folder, the delivery tree and the course link. Used by make-course (a course from a folder
of a publisher's files) and make-demo-course (the demo from generated media).

Layout below the output folder:
  service/course.json, service/data/*         the course folder for lumora-service (--course)
  delivery/<lid>/<seg>/<cid>/<mid>[L].nolt    what the nginx delivery host serves
  link.txt                                    the course link for "Add Course" (lumora-addcourse)
  sources.json                                what each media file was packed from, so a rebuild reuses it
"""
import hashlib
import json
import os
import re
import shutil
import subprocess
import time

# Pictures the text viewer and the exam page show as they are; others are converted to PNG.
SHOWN_PICTURES = {".png", ".jpg", ".jpeg", ".gif", ".bmp"}
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


class MakeError(Exception):
    """A failure the user can act on; the message names the file and what is wrong."""


def run(args, what=None):
    try:
        done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    except OSError as error:
        raise MakeError("cannot start %s: %s" % (args[0], error.strerror))
    if done.returncode != 0:
        detail = done.stderr.decode(errors="replace").strip().splitlines()[-3:]
        raise MakeError("%s failed%s" % (what or os.path.basename(args[0]),
                                         (": " + " / ".join(detail)) if detail else ""))
    return done.stdout


def ffmpeg(*args, what=None):
    run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", *args], what or "ffmpeg")


def probe(path):
    """Streams, format and chapters as FFmpeg reads them, or None when FFmpeg cannot read the file."""
    try:
        done = subprocess.run(["ffprobe", "-v", "error", "-print_format", "json", "-show_format", "-show_streams",
                               "-show_chapters", path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    except OSError:
        raise MakeError("cannot start ffprobe (install the Debian package ffmpeg)")
    if done.returncode != 0:
        return None
    try:
        return json.loads(done.stdout.decode(errors="replace"))
    except ValueError:
        return None


def ident(*parts):
    """A 24-digit id derived from its parts: the same source gives the same id in every build."""
    digest = hashlib.md5()
    for part in parts:
        # surrogateescape: a file name that is not UTF-8 still names its item, the same one every build.
        digest.update(part.encode("utf-8", "surrogateescape") if isinstance(part, str) else part)
        digest.update(b"\0")
    return digest.hexdigest()[:24]


def access_segment(lid, cid):
    # The service's default when course.json names none.
    return hashlib.md5(bytes.fromhex(lid) + bytes.fromhex(cid)).hexdigest()


def find_pack(explicit=None):
    """The lumora-pack to use: the one asked for, the build's, or the one on the search path."""
    if explicit:
        if not os.access(explicit, os.X_OK):
            raise MakeError("%s is not an executable lumora-pack" % explicit)
        return os.path.abspath(explicit)
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    build = os.environ.get("LUMORA_BUILD_DIR") or os.path.join(root, "build")
    candidate = os.path.join(build, "lumora-pack")
    if os.access(candidate, os.X_OK):
        return candidate
    found = shutil.which("lumora-pack")
    if found:
        return found
    raise MakeError("no lumora-pack found in %s or on the search path; build it (cmake --build build "
                    "--target lumora-pack) or name it with --pack" % build)


def pack(tool, source, target, low=False):
    """Packs one file with lumora-pack; returns the written path and the length the document states."""
    run([tool, "pack", source, target] + (["--low"] if low else []),
        "packing %s" % os.path.basename(source))
    written = target[:-len(".nolt")] + "L.nolt" if low else target
    with open(written, "rb") as f:
        version = f.read(1)
    header = 186 if version and version[0] in (0, 2) else 184
    return written, os.path.getsize(written) - header


def title_card(path, title, colours, size=(640, 360)):
    """A gradient picture with a title, for a course or item without a picture of its own."""
    w, h = size
    source = "gradients=size=%dx%d:c0=%s:c1=%s:duration=1" % (w, h, colours[0], colours[1])
    safe = title.replace("\\", "\\\\").replace(":", "\\:").replace("'", "").replace("%", "\\%")
    args = ["-f", "lavfi", "-i", source]
    if os.path.exists(FONT):
        args += ["-vf", "drawtext=fontfile=%s:text='%s':fontcolor=white:fontsize=%d:x=(w-text_w)/2:y=(h-text_h)/2"
                 % (FONT, safe, h // 8)]
    ffmpeg(*args, "-frames:v", "1", path, what="making the picture %s" % os.path.basename(path))


class Course:
    """One course being written into a fresh folder (out). previous names the last build of the same
    course, whose packed media are reused when their source has not changed."""

    def __init__(self, out, lid, cid, pack_tool, previous=None):
        self.out, self.lid, self.cid, self.tool = out, lid, cid, pack_tool
        self.seg = access_segment(lid, cid)
        self.media = os.path.join(out, "delivery", lid, self.seg, cid)
        self.data = os.path.join(out, "service", "data")
        os.makedirs(self.media)
        os.makedirs(self.data)
        self.items = []
        self.sources = {}
        self.previous = previous
        self.previous_sources = {}
        if previous:
            try:
                with open(os.path.join(previous, "sources.json")) as f:
                    self.previous_sources = json.load(f)
            except (OSError, ValueError):
                pass

    # ---- pictures

    def picture(self, source, name=None):
        """Copies a picture into data/ and returns its name there. Without a name it is named by its
        content, so one picture used twice is stored once and different pictures never collide."""
        ext = os.path.splitext(source)[1].lower()
        with open(source, "rb") as f:
            digest = hashlib.sha1(f.read()).hexdigest()[:20]
        if ext not in SHOWN_PICTURES:
            stem = os.path.splitext(name)[0] if name else "p" + digest
            name = stem + ".png"
            target = os.path.join(self.data, name)
            if not os.path.exists(target):
                ffmpeg("-i", source, "-frames:v", "1", target, what="converting the picture %s" % source)
            return name
        name = name or "p" + digest + (".jpg" if ext == ".jpeg" else ext)
        target = os.path.join(self.data, name)
        if not os.path.exists(target):
            shutil.copyfile(source, target)
        return name

    def data_path(self, name):
        return os.path.join(self.data, name)

    # ---- media

    def media_file(self, mid, source, low_source=None, stamp=None):
        """Packs the normal file (and the low-complexity one from low_source) of an entry; returns its
        `size` pair. With a stamp (what the source was), an unchanged file of the previous build is reused."""
        base = os.path.join(self.media, mid + ".nolt")
        if stamp is not None and self._reuse(mid, stamp):
            return self.sources[mid]["size"]
        _, size = pack(self.tool, source, base)
        low = 0
        if low_source:
            _, low = pack(self.tool, low_source, base, low=True)
        if stamp is not None:
            self.sources[mid] = {"stamp": stamp, "size": [size, low]}
        return [size, low]

    def _reuse(self, mid, stamp):
        old = self.previous_sources.get(mid)
        if not old or old.get("stamp") != stamp:
            return False
        folder = os.path.join(self.previous, "delivery", self.lid, self.seg, self.cid)
        names = [mid + ".nolt"] + ([mid + "L.nolt"] if old["size"][1] else [])
        if not all(os.path.isfile(os.path.join(folder, n)) for n in names):
            return False
        for n in names:
            try:
                os.link(os.path.join(folder, n), os.path.join(self.media, n))
            except OSError:
                shutil.copyfile(os.path.join(folder, n), os.path.join(self.media, n))
        self.sources[mid] = old
        return True

    # ---- the document

    def add(self, item):
        self.items.append(item)
        return item

    def write(self, info, package=None, sync=None):
        """course.json for the service, the link, and the record of packed sources."""
        course = {
            "lid": self.lid, "cid": self.cid, "seg": self.seg,
            # A new stamp makes the service send the new document to players that have the old one.
            "sync": sync if sync is not None else int(time.time() * 1000),
            "info": dict(info, _id=self.cid),
            "data": self.items,
            "user": {"confs": 0, "exams": []},
            "package": package or {"name": info.get("name", "")},
        }
        with open(os.path.join(self.out, "service", "course.json"), "w") as f:
            json.dump(course, f, indent=1, ensure_ascii=False)
        with open(os.path.join(self.out, "link.txt"), "w") as f:
            f.write("lumora://course/%s/%s\n" % (self.lid, self.cid))
        with open(os.path.join(self.out, "sources.json"), "w") as f:
            json.dump(self.sources, f, indent=1)
        return course


def existing_key(out):
    """The (lid, cid) of a course already built in out, so a rebuild stays the same course for players."""
    try:
        with open(os.path.join(out, "service", "course.json")) as f:
            course = json.load(f)
        lid, cid = course["lid"], course["cid"]
    except (OSError, ValueError, KeyError, TypeError):
        return None
    hexid = re.compile(r"^[0-9a-f]{24}$")
    if isinstance(lid, str) and isinstance(cid, str) and hexid.match(lid) and hexid.match(cid):
        return lid, cid
    return None


def build_into(out, make):
    """Runs make(partial) into a folder beside out and swaps it in only when it succeeded, so a failed or
    interrupted build never leaves half a course and never loses the last good one."""
    out = os.path.abspath(out)
    partial = out + ".partial"
    shutil.rmtree(partial, ignore_errors=True)
    os.makedirs(partial)
    try:
        result = make(partial)
    except BaseException:
        shutil.rmtree(partial, ignore_errors=True)
        raise
    old = out + ".old"
    shutil.rmtree(old, ignore_errors=True)
    if os.path.exists(out):
        os.rename(out, old)
    os.rename(partial, out)
    shutil.rmtree(old, ignore_errors=True)
    return result
