#!/usr/bin/env python3
"""The command line on real media: a FUSE passthrough that breaks on request
(no RENAME_NOREPLACE, as on sshfs), real sshfs, and exFAT through exfat-fuse.

Usage: media_test.py --binary PATH GROUP...
Groups: interrupted_apply, interrupted_rollback, link_refused, exfat, sshfs.
Exits with 77 (skipped), the reason on stdout, where the medium cannot be
had: no /dev/fuse or loop devices, a missing package, mounting refused.
Runs as root (mounting needs it).
"""

import argparse
import ctypes
import errno
import os
import sys
import tempfile
import shutil
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
import media  # noqa: E402
from media import (ExfatMedium, Passthrough, Program, SshfsMedium, Unavailable, User,  # noqa: E402
                   entries)

SKIPPED = media.SKIPPED
OPTIONS = argparse.Namespace()

# A table of the tests' own: the letters of the names below, combining marks
# deleted, and "q" upper-cased for the case-only rename.
TABLE = "\n".join([
    "a=àáâä", "c=ç", "e=éèêë", "E=ÉÈ", "n=ñ", "o=öø", "u=ü", "Q=q", "<=\u0301\u0308", ""])

# A batch of six files, in the order Apply renames them (old, new): the
# emulated rename's links are counted from the first.
BATCH = [("Année.txt", "Annee.txt"), ("Café.txt", "Cafe.txt"), ("Crème.txt", "Creme.txt"),
         ("Noël.txt", "Noel.txt"), ("Señal.txt", "Senal.txt"), ("Zoë.txt", "Zoe.txt")]
# Where an interruption falls: the first, a middle and the last rename.
POINTS = (1, 3, len(BATCH))


def content(name):
    return f"the file first named {name}\n".encode()


def make_batch(folder):
    folder.mkdir(parents=True)
    for old, _ in BATCH:
        (folder / old).write_bytes(content(old))


class MediaTest(unittest.TestCase):
    """Each test case: a temporary folder on the local disk with a user of
    its own; media are mounted below it and unmounted by the cleanups."""

    program = None

    @classmethod
    def setUpClass(cls):
        if (missing := cls.missing()) is not None:
            raise unittest.SkipTest(missing)
        if MediaTest.program is None:
            folder = tempfile.mkdtemp(prefix="glyphwash-media-program-")
            MediaTest.cleanup_program = lambda: shutil.rmtree(folder, ignore_errors=True)
            MediaTest.program = Program(OPTIONS.binary, TABLE, folder)

    @staticmethod
    def missing():
        return media.passthrough_missing()

    def case(self):
        """A fresh folder on the local disk and a user whose log is kept there."""
        root = Path(tempfile.mkdtemp(prefix="glyphwash-media-"))
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        return root, User(self.program, root / "user")

    def mount(self, backing, mountpoint, *options):
        medium = Passthrough(backing, mountpoint, *options)
        self.addCleanup(medium.stop)
        return medium

    def assertRuns(self, user, *args):
        """glyphwash args ends with 0 and says nothing."""
        code, said = user.run(*args)
        self.assertEqual((code, said), (0, ""), f"glyphwash {' '.join(map(str, args))}")

    def assertMediumLost(self, code, said):
        self.assertEqual(code, 1)
        self.assertTrue(any(lost in said for lost in media.MEDIUM_LOST), said)

    def assertRecorded(self, user, folder, backing):
        """Every file that has its new name has its entry in the log."""
        record = set(user.record(folder))
        on_disk = entries(backing)
        for old, new in BATCH:
            if new.encode() in on_disk:
                self.assertIn(f"{new}={old}", record, f"{new} is on the medium, its entry is not "
                              f"in the log: {sorted(record)}")

    def assertBatchIs(self, backing, names):
        """The folder holds exactly these names, byte for byte, each the only
        name of its file (no second link) and with its first content."""
        self.assertEqual(entries(backing), {
            name.encode(): (1, content(old)) for (old, _), name in zip(BATCH, names)})

    def assertRestored(self, backing):
        self.assertBatchIs(backing, [old for old, _ in BATCH])


class InterruptedApply(MediaTest):
    """Apply on a medium without RENAME_NOREPLACE renames a file by linking
    the new name and unlinking the old one. Interrupted between the two, it
    must leave a log by which Rollback puts every name back, with no file
    left with two names."""

    def test_the_passthrough_has_no_rename_noreplace(self):
        # Else the tests below would not reach the emulated rename at all.
        root, _ = self.case()
        (root / "backing").mkdir()
        (root / "backing" / "a").write_bytes(b"")
        self.mount(root / "backing", root / "medium")
        libc = ctypes.CDLL(None, use_errno=True)
        result = libc.renameat2(-100, bytes(root / "medium" / "a"), -100,
                                bytes(root / "medium" / "b"), 1)  # AT_FDCWD, RENAME_NOREPLACE
        self.assertEqual((result, ctypes.get_errno()), (-1, errno.EINVAL))

    def test_apply_killed_between_link_and_unlink(self):
        for link in POINTS:
            with self.subTest(link=link):
                root, user = self.case()
                make_batch(root / "backing" / "batch")
                medium = self.mount(root / "backing", root / "medium", "--stall-after",
                                    f"link:{link}")
                folder = root / "medium" / "batch"
                apply = user.start("apply", folder)
                try:
                    medium.wait_stalled()  # the link is done, its answer held
                finally:
                    apply.kill()
                    medium.release()  # the answer comes; the process dies with it
                    apply.communicate()
                self.assertEqual(entries(root / "backing" / "batch")[
                    BATCH[link - 1][1].encode()][0], 2, "the stall came between link and unlink")
                self.assertRecorded(user, folder, root / "backing" / "batch")

                self.assertRuns(user, "rollback", folder)
                self.assertRestored(root / "backing" / "batch")
                self.assertEqual(user.record(folder), [])

    def test_medium_lost_between_link_and_unlink(self):
        # ("unlink", 3): the third rename is whole when the medium goes.
        for point in [("link", link) for link in POINTS] + [("unlink", 3)]:
            with self.subTest(after=point):
                root, user = self.case()
                make_batch(root / "backing" / "batch")
                medium = self.mount(root / "backing", root / "medium", "--die-after",
                                    "%s:%d" % point)
                folder = root / "medium" / "batch"
                code, said = user.run("apply", folder)
                self.assertMediumLost(code, said)
                medium.wait_gone()
                medium.stop()
                self.assertRecorded(user, folder, root / "backing" / "batch")

                self.mount(root / "backing", root / "medium")  # the stick is back
                self.assertRuns(user, "rollback", folder)
                self.assertRestored(root / "backing" / "batch")


class InterruptedRollback(MediaTest):
    """Rollback renames back the same way, link then unlink; interrupted
    between the two, the next Rollback finishes with no warning."""

    def applied(self, *options):
        """A batch applied whole through a passthrough with these options: the
        case's root, its user, the medium and the folder as the program names it."""
        root, user = self.case()
        make_batch(root / "backing" / "batch")
        medium = self.mount(root / "backing", root / "medium", *options)
        folder = root / "medium" / "batch"
        self.assertRuns(user, "apply", folder)
        self.assertBatchIs(root / "backing" / "batch", [new for _, new in BATCH])
        return root, user, medium, folder

    def test_rollback_killed_between_link_and_unlink(self):
        for link in POINTS:
            with self.subTest(link=link):
                # Apply's own links come first, one a file.
                root, user, medium, folder = self.applied("--stall-after",
                                                          f"link:{len(BATCH) + link}")
                rollback = user.start("rollback", folder)
                try:
                    medium.wait_stalled()
                finally:
                    rollback.kill()
                    medium.release()
                    rollback.communicate()
                self.assertEqual(entries(root / "backing" / "batch")[
                    BATCH[link - 1][0].encode()][0], 2, "the stall came between link and unlink")

                self.assertRuns(user, "rollback", folder)
                self.assertRestored(root / "backing" / "batch")
                self.assertEqual(user.record(folder), [])

    def test_medium_lost_between_link_and_unlink(self):
        for point in [("link", len(BATCH) + link) for link in POINTS] + [
                ("unlink", len(BATCH) + 3)]:
            with self.subTest(after=point):
                root, user, medium, folder = self.applied("--die-after", "%s:%d" % point)
                code, said = user.run("rollback", folder)
                self.assertMediumLost(code, said)
                medium.wait_gone()
                medium.stop()

                self.mount(root / "backing", root / "medium")
                self.assertRuns(user, "rollback", folder)
                self.assertRestored(root / "backing" / "batch")
                self.assertEqual(user.record(folder), [])


class LinkRefused(MediaTest):
    """A medium that refuses hard links, whatever it answers, still renames:
    by checking that the new name is free, then renaming. A name that is
    taken is never replaced."""

    REFUSALS = ("EACCES", "EPERM", "EOPNOTSUPP", "ENOSYS", "EXDEV", "EMLINK")

    def test_renames_check_then_rename(self):
        for refusal in self.REFUSALS:
            with self.subTest(link=refusal):
                root, user = self.case()
                backing = root / "backing"
                make_batch(backing / "batch")
                (backing / "batch" / "Dossier é").mkdir()
                (backing / "clash").mkdir()
                (backing / "clash" / "Zoë.txt").write_bytes(b"the accented one")
                (backing / "clash" / "Zoe.txt").write_bytes(b"the one already there")
                self.mount(backing, root / "medium", "--refuse-link", refusal)

                folder = root / "medium" / "batch"
                self.assertRuns(user, "apply", folder)
                self.assertEqual(entries(backing / "batch"), {
                    b"Dossier e": (1, "<dir>"),
                    **{new.encode(): (1, content(old)) for old, new in BATCH}})
                self.assertRuns(user, "rollback", folder)
                self.assertEqual(entries(backing / "batch"), {
                    "Dossier é".encode(): (1, "<dir>"),
                    **{old.encode(): (1, content(old)) for old, _ in BATCH}})

                code, said = user.run("apply", root / "medium" / "clash")
                self.assertEqual(code, 1)
                self.assertIn("cannot rename 'Zoë.txt' to 'Zoe.txt': File exists\n", said)
                self.assertEqual(entries(backing / "clash"), {
                    "Zoë.txt".encode(): (1, b"the accented one"),
                    b"Zoe.txt": (1, b"the one already there")})


class Exfat(media.ExfatStickForClass, MediaTest):
    """exFAT through exfat-fuse: names compared ignoring case, no hard links,
    no RENAME_NOREPLACE; each spelling of a name gets its own inode number.
    One volume for the class, a folder on it for each test."""

    @staticmethod
    def missing():
        return media.exfat_missing()

    stick_prefix = "glyphwash-media-exfat-"

    def folder(self, files=(), folders=()):
        folder = Path(tempfile.mkdtemp(dir=self.medium.mountpoint))
        for name in folders:
            (folder / name).mkdir()
        for name in files:
            (folder / name).write_bytes(content(name))
        return folder

    def test_case_only_rename_applies_and_rolls_back(self):
        folder = self.folder(files=["quiz.txt"])
        _, user = self.case()
        # What makes it hard: the new spelling names the same file, under an
        # inode number of its own.
        self.assertNotEqual(os.lstat(folder / "Quiz.txt").st_ino,
                            os.lstat(folder / "quiz.txt").st_ino)

        self.assertRuns(user, "apply", folder)
        self.assertEqual(entries(folder), {b"Quiz.txt": (1, content("quiz.txt"))})
        self.assertRuns(user, "rollback", folder)
        self.assertEqual(entries(folder), {b"quiz.txt": (1, content("quiz.txt"))})

    def test_case_only_rename_of_a_folder(self):
        folder = self.folder(folders=["quizzes"])
        (folder / "quizzes" / "inside.txt").write_bytes(b"inside")
        _, user = self.case()
        self.assertRuns(user, "apply", folder)
        self.assertEqual(entries(folder), {b"Quizzes": (1, "<dir>")})
        self.assertEqual(entries(folder / "Quizzes"), {b"inside.txt": (1, b"inside")})
        self.assertRuns(user, "rollback", folder)
        self.assertEqual(entries(folder), {b"quizzes": (1, "<dir>")})

    def test_accented_names_round_trip_byte_exact(self):
        # Composed and decomposed accents, and a folder with a file inside.
        names = {"Café.txt": "Cafe.txt", "Rene\u0301.txt": "Rene.txt",
                 "Noe\u0308l Señal.txt": "Noel Senal.txt", "Élan.txt": "Elan.txt"}
        folder = self.folder(files=names, folders=["Dossier é"])
        (folder / "Dossier é" / "dedans.txt").write_bytes(b"inside")
        _, user = self.case()

        self.assertRuns(user, "apply", folder)
        self.assertEqual(entries(folder), {
            b"Dossier e": (1, "<dir>"),
            **{new.encode(): (1, content(old)) for old, new in names.items()}})
        self.assertRuns(user, "rollback", folder)
        self.assertEqual(entries(folder), {
            "Dossier é".encode(): (1, "<dir>"),
            **{old.encode(): (1, content(old)) for old in names}})
        self.assertEqual(entries(folder / "Dossier é"), {b"dedans.txt": (1, b"inside")})


    def test_list_marks_what_the_stick_refuses(self):
        # "Été.txt" proposes "Ete.txt", which "ete.txt" holds on a medium that
        # ignores case; a name that ends in a space is refused there.
        folder = self.folder(files=["Été.txt", "ete.txt", "Fin \u0301"])
        _, user = self.case()
        code, out, err = user.output("list", folder)
        self.assertEqual(code, 1, err)
        self.assertEqual(out, "Fin \u0301\tFin \trefused by the medium: ends in a space\n"
                              "Été.txt\tEte.txt\texists: ete.txt\n")
        self.assertIn("2 renames cannot be applied as listed", err)

    def test_a_record_follows_its_stick_to_another_mount_point(self):
        folder = self.folder(files=["Café.txt"])
        _, user = self.case()
        self.assertRuns(user, "apply", folder)
        old_mount = self.medium.mountpoint
        self.medium.remount(old_mount.parent / (old_mount.name + "1"))
        self.addCleanup(self.medium.remount, old_mount)
        moved = self.medium.mountpoint / folder.name

        code, said = user.run("rollback", moved)
        self.assertEqual(code, 0, said)
        self.assertIn(f"glyphwash log --move '{folder}' '{moved}'", said)
        self.assertRuns(user, "log", "--move", folder, moved)
        self.assertRuns(user, "rollback", moved)
        self.assertEqual(entries(moved), {"Café.txt".encode(): (1, content("Café.txt"))})


class Sshfs(MediaTest):
    """Real sshfs through an sshd of the test's own on loopback: no
    RENAME_NOREPLACE, so renames go by link and unlink; every name shows one
    link and its own inode number, so two names of one file look like a copy.
    The test's sftp subsystem holds the answer to one link, done on the
    server, while the process is killed."""

    @staticmethod
    def missing():
        return media.sshfs_missing()

    def mount_sshfs(self, root, hold=None):
        try:
            medium = SshfsMedium(root / "backing", root / "medium", hold)
        except Unavailable as refused:
            self.skipTest(str(refused))
        self.addCleanup(medium.stop)
        return medium

    def interrupted(self, command, link, names):
        """glyphwash command on the batch, killed while the answer to the link
        that gives the file names[link - 1] (of names) is held; the case's
        user, the backing folder and the folder as the program names it."""
        root, user = self.case()
        backing = root / "backing" / "batch"
        folder = root / "medium" / "batch"
        make_batch(backing)
        if command == "rollback":
            applying = self.mount_sshfs(root)
            self.assertRuns(user, "apply", folder)
            applying.stop()
        name = names[link - 1].encode()
        medium = self.mount_sshfs(root, hold=name)
        process = user.start(command, folder)
        try:
            medium.wait_held()
            media.wait_until(lambda: name in entries(backing), "the new name on the server")
        finally:
            process.kill()  # by its pid, before the answer comes
            medium.release()  # the answer comes; the process dies with it
            process.communicate()
        self.assertEqual(entries(backing)[name][0], 2, "killed between link and unlink")
        return user, backing, folder

    def test_apply_killed_between_link_and_unlink(self):
        for link in POINTS:
            with self.subTest(link=link):
                user, backing, folder = self.interrupted("apply", link, [n for _, n in BATCH])
                self.assertRecorded(user, folder, backing)
                self.assertRuns(user, "rollback", folder)
                self.assertRestored(backing)
                self.assertEqual(user.record(folder), [])

    def test_rollback_killed_between_link_and_unlink(self):
        for link in POINTS:
            with self.subTest(link=link):
                user, backing, folder = self.interrupted("rollback", link, [o for o, _ in BATCH])
                self.assertRuns(user, "rollback", folder)
                self.assertRestored(backing)
                self.assertEqual(user.record(folder), [])

    def test_a_copy_is_never_taken_for_a_second_link(self):
        # A file copied back under its old name, bytes and times kept: on sshfs
        # it shows what a second link shows, yet it is a file of its own.
        root, user = self.case()
        backing = root / "backing" / "batch"
        make_batch(backing)
        applying = self.mount_sshfs(root)
        self.assertRuns(user, "apply", root / "medium" / "batch")
        applying.stop()
        old, new = BATCH[2]
        shutil.copy2(backing / new, backing / old)
        self.mount_sshfs(root)
        code, said = user.run("rollback", root / "medium" / "batch")
        self.assertEqual(code, 1)
        self.assertIn(f"cannot rename '{new}' back to '{old}': File exists", said)
        self.assertEqual(entries(backing)[old.encode()], (1, content(old)))
        self.assertEqual(entries(backing)[new.encode()], (1, content(old)))
        self.assertEqual(len(entries(backing)), len(BATCH) + 1, "no probe name left")


GROUPS = {"interrupted_apply": InterruptedApply, "interrupted_rollback": InterruptedRollback,
          "link_refused": LinkRefused, "exfat": Exfat, "sshfs": Sshfs}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--binary", required=True)
    # No choices=: argparse refuses an empty list against them.
    parser.add_argument("groups", nargs="*", help=f"of {', '.join(GROUPS)}; default: all")
    parser.parse_args(namespace=OPTIONS)
    if unknown := set(OPTIONS.groups) - set(GROUPS):
        parser.error(f"unknown groups: {', '.join(sorted(unknown))}")
    OPTIONS.groups = OPTIONS.groups or list(GROUPS)

    if os.geteuid() != 0:
        print("skipped: the media tests mount file systems, which needs root")
        return SKIPPED
    return media.run_groups(
        [GROUPS[name] for name in OPTIONS.groups],
        lambda: MediaTest.program is not None and MediaTest.cleanup_program())


if __name__ == "__main__":
    sys.exit(main())
