#!/usr/bin/env python3
"""Names that are not UTF-8 on real media, byte for byte: names written in
six code pages, one folder per page, applied with `--from-encoding auto`
(the default) and rolled back to their very bytes on tmpfs; exFAT refuses
such a name outright, so there the washed files are copied to the stick.

Usage: legacy_names_test.py --binary PATH GROUP...
Groups: tmpfs, exfat.
Exits with 77 (skipped), the reason on stdout, where the medium cannot be
had: no tmpfs mount, no /dev/fuse or loop devices, a missing package.
Runs as root (mounting needs it).
"""

import argparse
import errno
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
import media  # noqa: E402
from media import ExfatMedium, Program, Unavailable, User  # noqa: E402

OPTIONS = argparse.Namespace()

# The clean names of each folder, as its page holds them.
NAMES = {
    "CP1252": ["Café crème.txt", "Noël à Paris.txt", "Señal über.txt"],
    "CP437": ["Übung.txt", "Für Elise.txt", "Käse és mañana.txt"],
    "CP1250": ["Łódź.txt", "Zażółć gęślą jaźń.txt", "Český Krumlov.txt"],
    "CP1251": ["Москва.txt", "Привет мир.txt", "Ёлка и ёж.txt"],
    "KOI8-R": ["Санкт-Петербург.txt", "Журнал.txt", "Щука и рыба.txt"],
    "ISO-8859-7": ["Αθήνα.txt", "Καλημέρα κόσμε.txt", "Ελλάδα.txt"],
}

# Python's codec for each page the program offers: a folder may be read by
# any page that gives every one of its names back (CP850 reads these CP437
# names as CP437 does).
CODECS = {"CP1252": "cp1252", "CP850": "cp850", "CP437": "cp437", "CP1250": "cp1250",
          "ISO-8859-2": "iso8859_2", "CP852": "cp852", "CP1251": "cp1251", "KOI8-R": "koi8_r",
          "KOI8-U": "koi8_u", "CP866": "cp866", "ISO-8859-7": "iso8859_7", "CP1253": "cp1253",
          "CP1254": "cp1254", "CP1257": "cp1257", "CP1255": "cp1255", "CP1256": "cp1256",
          "CP874": "cp874"}

# The tests' table: the Latin letters of the names above to their plain
# form. Cyrillic and Greek keep their letters (as UTF-8).
WASH = {"a": "áàä", "c": "çćč", "C": "Č", "e": "éèęě", "l": "ł", "L": "Ł", "n": "ńñ", "o": "óöô",
        "s": "śš", "u": "üú", "U": "Ü", "z": "żźž", "Z": "Ż"}
TABLE = "\n".join([f"{plain}={letters}" for plain, letters in WASH.items()] + [""])


def washed(name):
    for plain, letters in WASH.items():
        for letter in letters:
            name = name.replace(letter, plain)
    return name


def legacy(page, name):
    return name.encode(CODECS[page])


def content(page, name):
    return f"{page}: {name}\n".encode()


def readers(page):
    """The pages that read every name of the folder back as it was."""
    return {other for other, codec in CODECS.items()
            if all(_reads(codec, legacy(page, name), name) for name in NAMES[page])}


def _reads(codec, data, name):
    try:
        return data.decode(codec) == name
    except UnicodeDecodeError:
        return False


def listing(folder):
    """{name as bytes: content} of the folder's files."""
    found = {}
    for name in os.listdir(os.fsencode(folder)):
        with open(os.path.join(os.fsencode(folder), name), "rb") as file:
            found[name] = file.read()
    return found


def record(user, folder):
    """The log's lines for folder ("new=old" each), as bytes: the old names
    are the bytes on disk, which no text decoding keeps."""
    log = user.data / "glyphwash" / "glyphwash.log"
    lines, current = set(), None
    for line in log.read_bytes().removeprefix(b"\xef\xbb\xbf").split(b"\r\n"):
        if line.startswith(b"[") and line.endswith(b"]"):
            current = line[1:-1]
        elif line and current == os.fsencode(folder):
            lines.add(line)
    return lines


def tmpfs_missing():
    return None if shutil.which("mount") else "mount is missing (Debian package mount)"


class Tmpfs:
    """A tmpfs of its own at mountpoint until stop(); where mounting one is
    refused, a folder of /dev/shm when that is a tmpfs."""

    def __init__(self, mountpoint):
        self.mountpoint = Path(mountpoint)
        self.mountpoint.mkdir(parents=True, exist_ok=True)
        self.mounted = False
        result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16m,mode=0700", "tmpfs",
                                 self.mountpoint], capture_output=True, text=True, check=False)
        if result.returncode == 0:
            self.mounted = True
            self.root = self.mountpoint
            return
        shm = Path("/dev/shm")
        if not shm.is_dir() or subprocess.run(["stat", "-f", "-c", "%T", shm], capture_output=True,
                                              text=True, check=False).stdout.strip() != "tmpfs":
            raise Unavailable(f"mounting a tmpfs was refused ({result.stderr.strip()}) "
                              "and /dev/shm is no tmpfs")
        self.root = Path(tempfile.mkdtemp(prefix="glyphwash-legacy-", dir=shm))

    def stop(self):
        if self.mounted:
            media.unmount(self.mountpoint, lazy=False)
            self.mounted = False
        else:
            shutil.rmtree(self.root, ignore_errors=True)


class LegacyNamesTest(unittest.TestCase):
    """Each test: a temporary folder on the local disk for the user and the
    log, and a tmpfs where the legacy names are made."""

    program = None

    @staticmethod
    def missing():
        return tmpfs_missing()

    @classmethod
    def setUpClass(cls):
        if (missing := cls.missing()) is not None:
            raise unittest.SkipTest(missing)
        if LegacyNamesTest.program is None:
            folder = tempfile.mkdtemp(prefix="glyphwash-legacy-program-")
            LegacyNamesTest.cleanup_program = lambda: shutil.rmtree(folder, ignore_errors=True)
            LegacyNamesTest.program = Program(OPTIONS.binary, TABLE, folder)

    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="glyphwash-legacy-"))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.user = User(self.program, self.root / "user")
        try:
            tmpfs = Tmpfs(self.root / "tmpfs")
        except Unavailable as refused:
            self.skipTest(str(refused))
        self.addCleanup(tmpfs.stop)
        self.tree = tmpfs.root / "unpacked"
        self.tree.mkdir()
        for page, names in NAMES.items():
            (self.tree / page).mkdir()
            for name in names:
                with open(os.fsencode(self.tree / page) + b"/" + legacy(page, name), "wb") as file:
                    file.write(content(page, name))

    def assertLegacy(self):
        """Every folder holds its names in its page's bytes, and nothing more."""
        for page, names in NAMES.items():
            self.assertEqual(listing(self.tree / page),
                             {legacy(page, name): content(page, name) for name in names}, page)

    def apply_washes_every_page(self):
        """apply -r, with the program choosing each folder's page: the washed
        names on disk, UTF-8, each file with its content, every rename in
        the log with the old name's bytes; stderr names a page that reads
        each folder's names as they were meant."""
        self.assertLegacy()
        code, out, err = self.user.output("apply", "-r", self.tree)
        self.assertEqual((code, out), (0, ""), err)
        said = err.splitlines()
        self.assertEqual(len(said), len(NAMES), err)
        for page, names in NAMES.items():
            folder = self.tree / page
            line = next((line for line in said if line.startswith(f"glyphwash: {folder}: ")), "")
            read_as = line.removeprefix(f"glyphwash: {folder}: names that are not UTF-8 read as ")
            self.assertIn(read_as.removesuffix(f" ({len(names)} names)"), readers(page), line)
            self.assertEqual(listing(folder), {
                washed(name).encode(): content(page, name) for name in names}, page)
            self.assertEqual(record(self.user, folder), {
                washed(name).encode() + b"=" + legacy(page, name) for name in names}, page)
        self.assertEqual(record(self.user, self.tree), set())  # it held no names to change

    def rollback_restores_every_byte(self):
        code, err = self.user.run("rollback", "-r", self.tree)
        self.assertEqual(code, 0, err)
        self.assertEqual(err, "")
        self.assertLegacy()
        for page in NAMES:
            self.assertEqual(record(self.user, self.tree / page), set(), page)


class OnTmpfs(LegacyNamesTest):
    """tmpfs takes any bytes for a name, as ext4 does."""

    def test_apply_and_rollback_byte_for_byte(self):
        self.apply_washes_every_page()
        self.rollback_restores_every_byte()
        # Read as each folder's page asks, once more: the same washed names.
        self.apply_washes_every_page()


class OnExfat(media.ExfatStickForClass, LegacyNamesTest):
    """exFAT through exfat-fuse keeps names in UTF-16 and refuses a name that
    is not UTF-8 (EILSEQ): the legacy names are washed on tmpfs first, and
    then copied to the stick."""

    @staticmethod
    def missing():
        return tmpfs_missing() or media.exfat_missing()

    stick_prefix = "glyphwash-legacy-exfat-"

    def test_the_stick_refuses_the_unwashed_names(self):
        stick = Path(tempfile.mkdtemp(dir=self.medium.mountpoint))
        for page, names in NAMES.items():
            with self.subTest(page=page):
                source = os.fsencode(self.tree / page) + b"/" + legacy(page, names[0])
                with self.assertRaises(OSError) as refused:
                    shutil.copy2(source, os.fsencode(stick) + b"/" + legacy(page, names[0]))
                self.assertEqual(refused.exception.errno, errno.EILSEQ)
        self.assertEqual(os.listdir(stick), [])

    def test_the_washed_names_arrive_on_the_stick(self):
        self.apply_washes_every_page()
        stick = Path(tempfile.mkdtemp(dir=self.medium.mountpoint))
        for page in NAMES:
            shutil.copytree(self.tree / page, stick / page)
        for page, names in NAMES.items():
            self.assertEqual(listing(stick / page), {
                washed(name).encode(): content(page, name) for name in names}, page)
        # Nothing is left to change there.
        code, out, err = self.user.output("list", "-r", stick)
        self.assertEqual((code, out, err), (0, "", ""))
        self.rollback_restores_every_byte()


GROUPS = {"tmpfs": OnTmpfs, "exfat": OnExfat}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("groups", nargs="*", help=f"of {', '.join(GROUPS)}; default: all")
    parser.parse_args(namespace=OPTIONS)
    if unknown := set(OPTIONS.groups) - set(GROUPS):
        parser.error(f"unknown groups: {', '.join(sorted(unknown))}")
    OPTIONS.groups = OPTIONS.groups or list(GROUPS)

    if os.geteuid() != 0:
        print("skipped: the media tests mount file systems, which needs root")
        return media.SKIPPED
    return media.run_groups(
        [GROUPS[name] for name in OPTIONS.groups],
        lambda: LegacyNamesTest.program is not None and LegacyNamesTest.cleanup_program())


if __name__ == "__main__":
    sys.exit(main())
