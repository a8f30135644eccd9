#!/usr/bin/env python3
"""End-to-end tests of the built glyphwash: a real X server, real input, real files.

Usage: glyphwash_e2e.py --binary PATH --table PATH [--artifacts DIR] [SCENARIO...]
Exits with 77 (skipped) when Xvfb or xdotool is not installed. When a
scenario fails, a screenshot, the program's output and a listing of its
sandbox go to DIR/<scenario>/. With GLYPHWASH_E2E_SCREENSHOTS=1 the
scenarios also keep screenshots of the message boxes they meet.
"""

import argparse
import contextlib
import os
import shutil
import sys
import traceback
import unittest
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "media"))
import harness  # noqa: E402
import media  # noqa: E402
from harness import (APPLY_BUTTON, ROLLBACK_BUTTON, App, Sandbox, XServer,  # noqa: E402
                     log_file_bytes, make_entries, renamed, tree_snapshot, wait_until)

SKIPPED = 77
OPTIONS = argparse.Namespace()

TV_SHELL = r"foMain\pnlShell\tvShell"
PNL_SHELL = r"foMain\pnlShell"
CB_RENAMES_ONLY = r"foMain\pnlToolbar\cbRenamesOnly"
DESIGNED_SHELL_WIDTH = 252

# Controls of the bottom bar, in the bar's own coordinates (their centres).
CHECK_BOX = (16, 18)

# Accented names, a name with "=", a hidden entry that would change if it
# were listed, a name that stays, and a sub-folder with something inside.
SCRATCH = {
    "Café.txt": b"cafe contents",
    "Noël=2.txt": b"noel contents",
    "plain.txt": b"plain contents",
    ".hidé": b"hidden contents",
    "Dossier é": "<dir>",
    "Dossier é/dedans.txt": b"inside",
}


class Scenario(unittest.TestCase):
    """Each test: its own sandbox and X server; on failure the evidence is kept."""

    def setUp(self):
        self.name = self.id().rsplit(".", 1)[-1].removeprefix("test_")
        self.artifacts = Path(OPTIONS.artifacts) / self.name
        shutil.rmtree(self.artifacts, ignore_errors=True)
        self.artifacts.mkdir(parents=True)
        self.runs = []
        self.shots = 0
        self.sandbox = Sandbox(OPTIONS.binary, OPTIONS.table)
        self.addCleanup(self.sandbox.remove)
        self.server = XServer(self.artifacts / "xvfb.log")
        self.addCleanup(self.server.stop)
        self.addCleanup(lambda: [app.kill() for app in self.runs])

    def start(self, *args, server=None, **environment):
        app = App(server or self.server, self.sandbox,
                  self.artifacts / f"glyphwash-run{len(self.runs) + 1}.log", args, **environment)
        self.runs.append(app)
        return app

    def shot(self, label):
        if os.environ.get("GLYPHWASH_E2E_SCREENSHOTS") == "1":
            self.shots += 1
            name = label.replace(" ", "-")
            self.server.screenshot(self.artifacts / f"{self.shots:02d}-{name}.png")

    @contextlib.contextmanager
    def evidence(self):
        """Keeps a screenshot and the sandbox's state when the body fails."""
        try:
            yield
        except BaseException:
            self.server.screenshot(self.artifacts / "failure.png")
            with open(self.artifacts / "sandbox.txt", "w", encoding="utf-8") as listing:
                listing.write(traceback.format_exc() + "\n")
                for path in sorted(self.sandbox.root.rglob("*")):
                    listing.write(f"{path.relative_to(self.sandbox.root)}\n")
                for path in (self.sandbox.log_path, self.sandbox.store_path):
                    if path.is_file():
                        listing.write(f"\n--- {path}\n{path.read_bytes()!r}\n")
            print(f"\nevidence kept in {self.artifacts}", file=sys.stderr)
            raise

    def assertFileBecomes(self, path, expected, what):
        """Waits for the file to hold exactly these bytes; on timeout shows the difference."""
        def current():
            return path.read_bytes() if path.is_file() else None
        try:
            wait_until(lambda: current() == expected, what)
        except AssertionError:
            self.assertEqual(current(), expected, what)

    def assertEnded(self, app, code, expected_code=None):
        """The run ended without a crash, a sanitizer report or an unexpected code."""
        self.assertEqual(app.sanitizer_reports(), [], f"see {app.output_path}")
        self.assertGreaterEqual(code, 0, "the program died from a signal")
        if expected_code is not None:
            self.assertEqual(code, expected_code)

    def assertEndsBy(self, app, box_text, what):
        """A start-up failure: a box with the text and no main window, then the end."""
        with self.evidence():
            box = app.message_box()
            self.shot(what)
            self.assertEqual(app.box_text(box), box_text)
            app.answer_box(box)
            code = app.wait_exit(f"the program to end by itself after the {what} box")
            self.assertFalse(app.main_window_seen, "the main window was shown")
            self.assertEnded(app, code)
            return code

    def select_scratch(self, app, window):
        """First start: the desktop is selected; Down moves to its sub-folder "scratch".

        The tree lists a new selection a moment later; keys sent before the
        list shows it would act on the desktop's rows, or reach a window
        still listing, where Apply is off.
        """
        app.expect_list_change(window, lambda: app.press(window, "Down"))
        app.wait_enabled(window, APPLY_BUTTON, "Apply, once the scratch folder is listed")

    # --- scenarios ---------------------------------------------------------

    def test_apply_restart_rollback(self):
        make_entries(self.sandbox.scratch, SCRATCH)
        scratch = str(self.sandbox.scratch)
        with self.evidence():
            app = self.start()
            window = app.main_window()
            self.select_scratch(app, window)
            app.expect_list_change(  # "Show only renames" hides plain.txt
                window, lambda: app.click(window, *app.bottom_bar_point(window, *CHECK_BOX)))
            app.wait_enabled(window, APPLY_BUTTON, "Apply, after the listing without plain.txt")
            _, height = app.size(window)
            app.drag(window, (DESIGNED_SHELL_WIDTH + 1, height // 2),
                     (DESIGNED_SHELL_WIDTH + 101, height // 2))
            # Enter in the check box belongs to the default button: Apply.
            app.press(window, "Return")

            expected_log = log_file_bytes([(scratch, [
                "Dossier e=Dossier é", "Cafe.txt=Café.txt", "Noel:2.txt=Noël:2.txt"])])
            self.assertFileBecomes(self.sandbox.log_path, expected_log, "the rename log")
            # The log is written before the batch has ended; closing before
            # it has would ask whether to stop it.
            app.wait_enabled(window, ROLLBACK_BUTTON, "Rollback, once Apply has ended")
            applied = renamed(SCRATCH, {"Café.txt": "Cafe.txt", "Noël=2.txt": "Noel=2.txt",
                                        "Dossier é": "Dossier e"})
            self.assertEqual(tree_snapshot(self.sandbox.scratch), applied)
            self.shot("applied")
            self.assertEnded(app, app.close(window), 0)

            self.assertEqual(self.sandbox.layout(TV_SHELL).get("path"), scratch)
            self.assertEqual(self.sandbox.layout(CB_RENAMES_ONLY).get("state"), 1)
            shell_size = self.sandbox.layout(PNL_SHELL).get("size")
            self.assertIsNotNone(shell_size)
            self.assertGreater(shell_size & 0xFFFF, DESIGNED_SHELL_WIDTH + 50,
                               "the splitter drag did not widen the folder tree")

            # A new accented file: Apply would rename it if it were available.
            (self.sandbox.scratch / "Zoë.txt").write_bytes(b"zoe contents")
            app = self.start()
            window = app.main_window()
            app.wait_enabled(window, ROLLBACK_BUTTON, "Rollback, the folder's record listed")
            self.shot("restarted")
            app.press(window, "Return")
            app.click(window, *app.bottom_bar_point(window, *APPLY_BUTTON))
            app.click(window, *app.bottom_bar_point(window, *ROLLBACK_BUTTON))

            restored = {**SCRATCH, "Zoë.txt": b"zoe contents"}
            self.assertFileBecomes(self.sandbox.log_path, harness.UTF8_BOM,
                                   "the log without the folder's record")
            app.wait_enabled(window, APPLY_BUTTON,
                             "Apply, once Rollback and the listing after it have ended")
            self.assertEqual(tree_snapshot(self.sandbox.scratch), restored)
            self.shot("rolled-back")
            self.assertEnded(app, app.close(window), 0)

            # The second run restored the layout, or it would have saved other values.
            self.assertEqual(self.sandbox.layout(TV_SHELL).get("path"), scratch)
            self.assertEqual(self.sandbox.layout(CB_RENAMES_ONLY).get("state"), 1)
            self.assertEqual(self.sandbox.layout(PNL_SHELL).get("size"), shell_size)

    def test_cancelled_apply_rolls_back(self):
        """An Apply held by its medium, cancelled from its progress dialog, then rolled back."""
        count, held = 400, 20
        entries = {f"Café {n:03d}.txt": f"contents {n}".encode() for n in range(count)}
        backing = self.sandbox.root / "backing"
        backing.mkdir()
        make_entries(backing, entries)
        self.sandbox.scratch.rmdir()
        try:
            # The medium renames by a link and an unlink (it refuses
            # RENAME_NOREPLACE); after the link of the held-th entry it answers
            # nothing until released, so the batch runs for as long as the
            # test needs, however fast or loaded the machine.
            medium = media.Passthrough(backing, self.sandbox.scratch,
                                       "--stall-after", f"link:{held}")
        except media.Unavailable as why:
            self.skipTest(str(why))
        self.addCleanup(medium.stop)

        def renamed_count():
            return sum(name.startswith("Cafe") for name in os.listdir(backing))

        with self.evidence():
            # Given the folder, the window shows it listed (the medium's control
            # folder beside it would be the desktop's first sub-folder).
            app = self.start(str(self.sandbox.scratch))
            window = app.main_window()
            app.wait_enabled(window, APPLY_BUTTON, "Apply, once the folder is listed")
            app.click(window, *app.bottom_bar_point(window, *APPLY_BUTTON))

            medium.wait_stalled()
            progress = app.message_box()  # the progress dialog, titled as the window
            self.shot("applying")
            app.press(progress, "Escape")
            # The dialog hides once it has taken the stop; only then may the
            # medium answer again, or the batch would go on meanwhile.
            app.wait(lambda: progress not in [w for w, _ in app._windows()],
                     "the progress dialog to close on Escape")
            medium.release()
            box = app.wait(lambda: next((w for w, dialog in app._windows() if dialog), None),
                           "the message after the batch")
            self.shot("cancelled")
            text = app.box_text(box)
            app.answer_box(box)
            self.assertEqual(renamed_count(), held, "not stopped before the next entry")
            self.assertEqual(text, f"The renaming was stopped: {held} of {count} entries "
                                   "were renamed.\nThey are recorded and can be rolled back.")
            record = log_file_bytes([(str(self.sandbox.scratch), [
                f"Cafe {n:03d}.txt=Café {n:03d}.txt" for n in range(held)])])
            self.assertEqual(self.sandbox.log_path.read_bytes(), record)

            app.wait_enabled(window, ROLLBACK_BUTTON, "Rollback, for what was renamed")
            app.click(window, *app.bottom_bar_point(window, *ROLLBACK_BUTTON))
            self.assertFileBecomes(self.sandbox.log_path, harness.UTF8_BOM,
                                   "the log without the folder's record")
            app.wait_enabled(window, APPLY_BUTTON,
                             "Apply, once Rollback and the listing after it have ended")
            self.assertEqual(tree_snapshot(backing), entries)
            self.assertEnded(app, app.close(window), 0)

    def test_clash_asks_before_apply(self):
        """A row marked as clashing: Apply asks; Enter cancels, Alt+A applies the others."""
        entries = {**SCRATCH, "Cafe.txt": b"the existing file"}
        make_entries(self.sandbox.scratch, entries)
        with self.evidence():
            app = self.start()
            window = app.main_window()
            self.select_scratch(app, window)
            # Rows: Dossier é, Cafe.txt (unchanged), Café.txt -> Cafe.txt (taken), Noël=2.txt.
            app.press(window, "Return")  # Enter in the folder tree: Apply

            box = app.message_box()
            self.shot("clash")
            self.assertEqual(app.box_text(box),
                             "1 row cannot be renamed as proposed (exists: Cafe.txt)")
            app.answer_box(box)  # Enter: Cancel, the default
            self.assertEqual(tree_snapshot(self.sandbox.scratch), entries)
            self.assertFalse(self.sandbox.log_path.exists() and
                             b"Dossier" in self.sandbox.log_path.read_bytes())

            app.press(window, "Return")
            box = app.message_box()
            app.press(box, "alt+a")  # "Apply the other 2 renames"
            self.assertFileBecomes(self.sandbox.log_path, log_file_bytes(
                [(str(self.sandbox.scratch), ["Dossier e=Dossier é", "Noel:2.txt=Noël:2.txt"])]),
                "the rename log")
            app.wait_enabled(window, ROLLBACK_BUTTON, "Rollback, once Apply has ended")
            self.assertEqual(tree_snapshot(self.sandbox.scratch),
                             renamed(entries, {"Dossier é": "Dossier e", "Noël=2.txt": "Noel=2.txt"}))
            self.assertEnded(app, app.close(window), 0)

    def test_opens_the_folder_it_is_given(self):
        """`glyphwash FOLDER`, as a file manager's "Open With" starts it: FOLDER listed."""
        make_entries(self.sandbox.scratch, SCRATCH)
        scratch = str(self.sandbox.scratch)
        with self.evidence():
            # Relative to the working folder (the sandbox's root), as typed in a shell.
            app = self.start(str(self.sandbox.scratch.relative_to(self.sandbox.root)))
            window = app.main_window()
            app.wait_enabled(window, APPLY_BUTTON, "Apply, once the folder is listed")
            self.shot("opened")
            # Enter in the folder tree applies the list's proposals: the scratch
            # folder's, so it was the one listed.
            app.press(window, "Return")
            self.assertFileBecomes(self.sandbox.log_path, log_file_bytes([(scratch, [
                "Dossier e=Dossier é", "Cafe.txt=Café.txt", "Noel:2.txt=Noël:2.txt"])]),
                "the rename log")
            app.wait_enabled(window, ROLLBACK_BUTTON, "Rollback, once Apply has ended")
            self.assertEqual(tree_snapshot(self.sandbox.scratch), renamed(SCRATCH, {
                "Café.txt": "Cafe.txt", "Noël=2.txt": "Noel=2.txt", "Dossier é": "Dossier e"}))
            self.assertEnded(app, app.close(window), 0)
            self.assertEqual(self.sandbox.layout(TV_SHELL).get("path"), scratch)

            # A folder that is not there: a box, and the window opens where it was left.
            app = self.start(str(self.sandbox.root / "gone"))
            box = app.message_box()
            self.assertEqual(app.box_text(box), f'Cannot open folder "{self.sandbox.root}/gone". '
                             "No such file or directory")
            app.answer_box(box)
            window = app.main_window()
            self.assertEnded(app, app.close(window), 0)
            self.assertEqual(self.sandbox.layout(TV_SHELL).get("path"), scratch)

    def test_first_window_fits_small_screens(self):
        """No stored layout: the designed window is moved wholly onto a small screen."""
        for screen in ((1024, 768), (1280, 800)):
            with self.subTest(screen=screen), self.evidence():
                server = XServer(self.artifacts / f"xvfb-{screen[0]}x{screen[1]}.log", screen)
                self.addCleanup(server.stop)
                self.sandbox.store_path.unlink(missing_ok=True)  # the run before saved one
                app = self.start(server=server)
                window = app.main_window()
                x, y, width, height = app.geometry(window)
                self.assertGreaterEqual((x, y), (0, 0))
                self.assertLessEqual(x + width, screen[0], "off the screen's right edge")
                self.assertLessEqual(y + height, screen[1], "off the screen's bottom edge")
                self.assertEqual((x, y), (screen[0] - 825, 243), "not moved just far enough")
                self.assertEnded(app, app.close(window), 0)
                server.stop()

    def test_data_folder_cannot_be_created(self):
        blocker = self.sandbox.root / "not-a-folder"
        blocker.write_bytes(b"")
        app = self.start(LOCALAPPDATA=str(blocker / "local"))
        self.assertEndsBy(app, "Error accessing the application data directory\n"
                          f"{blocker}/local/glyphwash/", "data folder")
        self.assertFalse(self.sandbox.store_path.exists(), "the layout was saved")

    def test_unreadable_log_ends_the_program(self):
        # A folder where the log file should be: it exists, but cannot be read,
        # even by root.
        self.sandbox.log_path.mkdir(parents=True)
        app = self.start()
        code = self.assertEndsBy(
            app, f'Cannot open file "{self.sandbox.log_path}". Is a directory', "unreadable log")
        self.assertNotEqual(code, 0)
        self.assertFalse(self.sandbox.store_path.exists(), "the layout was saved")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True)
    parser.add_argument("--table", required=True)
    parser.add_argument("--artifacts", default="e2e-artifacts")
    parser.add_argument("scenarios", nargs="*")
    parser.parse_args(namespace=OPTIONS)

    missing = [tool for tool in ("Xvfb", "xdotool") if not shutil.which(tool)]
    if missing:
        print(f"SKIP: {', '.join(missing)} not installed", file=sys.stderr)
        return SKIPPED
    if sys.getfilesystemencoding() != "utf-8":
        print("the tests need UTF-8 file names (run with LC_ALL=C.UTF-8)", file=sys.stderr)
        return 1

    loader = unittest.TestLoader()
    if OPTIONS.scenarios:
        suite = unittest.TestSuite(loader.loadTestsFromName(f"test_{name}", Scenario)
                                   for name in OPTIONS.scenarios)
    else:
        suite = loader.loadTestsFromTestCase(Scenario)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        return 1
    # A scenario that could not run (no FUSE here) is no pass.
    return SKIPPED if result.testsRun and len(result.skipped) == result.testsRun else 0


if __name__ == "__main__":
    sys.exit(main())
