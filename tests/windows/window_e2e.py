#!/usr/bin/env python3
"""Apply and Rollback in the window on Windows, under Wine, driven as a user.

`glyphwash.exe FOLDER` under wine64 with Qt's windows platform, shown on a
private Xvfb through Wine's X11 driver; keys go in through xdotool (XTEST).
On a folder of accented names: "Apply renames" (Alt+P) asks about the name
that is taken once letter case is ignored (its box read as a user copies
it, Ctrl+C), "Apply the other 6 renames"
(Alt+A) renames the rest on disk, and Renames > Rollback (Alt+R, R) puts
every name back. The files are compared byte for byte, names and contents,
and the rename log, found where the program names it
(%LOCALAPPDATA%\\glyphwash\\glyphwash.log in the prefix's user profile),
must hold the batch and then, once rolled back, no record.

Usage: window_e2e.py WINE64 GLYPHWASH_EXE WINEPREFIX [--artifacts DIR]
Exits with 77 (skipped) without Xvfb or xdotool. On a failure the screen,
the program's output and the log are kept in DIR.
"""

import argparse
import shutil
import sys
import tempfile
import traceback
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(Path(__file__).resolve().parent))
from wine_window import WineApp, WinePrefix, windows_path  # noqa: E402
import harness  # noqa: E402
from harness import (APPLY_BUTTON, ROLLBACK_BUTTON, UTF8_BOM, XServer,  # noqa: E402
                     log_file_bytes, make_entries, renamed, tree_snapshot)

SKIPPED = 77

NOEL_DECOMPOSED = "Noe\u0308l.txt"  # e and a combining diaeresis, as macOS writes names
# One of each kind of letter the default table replaces (é, ü, ø, ß, a
# combining mark), a folder with a file inside, a name that stays, and
# Été.txt beside ete.txt: Ete.txt is taken there once letter case is
# ignored, as Windows ignores it, so Apply asks first.
ENTRIES = {
    "Café.txt": b"cafe\r\n",
    "Müller über.txt": b"mueller",
    "Søren.txt": b"soren",
    "Straße.txt": b"strasse",
    NOEL_DECOMPOSED: b"noel",
    "Dossier é": "<dir>",
    "Dossier é/dedans.txt": b"inside",
    "plain.txt": b"plain",
    "ete.txt": b"lower case",
    "Été.txt": b"accented",
}
# In list order (folders first), new=old as the log keeps them.
RENAMES = [("Dossier e", "Dossier é"), ("Cafe.txt", "Café.txt"),
           ("Muller uber.txt", "Müller über.txt"), ("Noel.txt", NOEL_DECOMPOSED),
           ("Strasse.txt", "Straße.txt"), ("Soren.txt", "Søren.txt")]

# A message box on Windows copies itself on Ctrl+C: title, text and buttons
# between dashed lines (Qt keeps the buttons' "&" there).
QUESTION = ("Glyphwash", "1 row cannot be renamed as proposed (exists: ete.txt)",
            "Apply the other 6 renames   Cancel")


def box_text(app, box):
    """The box's title, text and buttons as Ctrl+C puts them on the clipboard."""
    app.server.x.claim_clipboard()
    app.press(box, "ctrl+c")
    # Wine takes the X clipboard over once the program has set Windows' own.
    app.wait(lambda: not app.server.x.clipboard_claimed(), "the box's text to be copied")
    copied = app.server.x.clipboard_text(harness.TIMEOUT) or ""
    parts = [part.strip().replace("&", "") for part in copied.split("-" * 27)]
    return tuple(part for part in parts if part)


def round_trip(server, prefix, exe, work, artifacts):
    folder = work / "names"
    folder.mkdir()
    make_entries(folder, ENTRIES)
    # Where the program keeps its log on Windows, in the prefix's profile;
    # an earlier run's is no part of this one.
    log_path = prefix.local_app_data() / "glyphwash" / "glyphwash.log"
    shutil.rmtree(log_path.parent, ignore_errors=True)

    def log_bytes():
        return log_path.read_bytes() if log_path.is_file() else None

    app = WineApp(server, prefix, exe, artifacts / "glyphwash.txt", [windows_path(folder)])
    try:
        window = app.main_window()
        app.wait_enabled(window, APPLY_BUTTON, "Apply, once the folder is listed and checked")
        app.press(window, "alt+p")
        box = app.message_box()
        # Asked first: nothing is renamed or recorded before the answer.
        if tree_snapshot(folder) != ENTRIES or log_bytes() not in (None, UTF8_BOM):
            raise AssertionError("renamed before the question was answered")
        said = box_text(app, box)
        if said != QUESTION:
            raise AssertionError(f"the question reads {said!r}, not {QUESTION!r}")
        app.press(box, "alt+a")  # "Apply the other 6 renames"

        recorded = log_file_bytes([(windows_path(folder), [f"{new}={old}" for new, old in RENAMES])])
        app.wait(lambda: log_bytes() == recorded, "the log to hold the batch")
        applied = renamed(ENTRIES, {old: new for new, old in RENAMES})
        app.wait(lambda: tree_snapshot(folder) == applied, "the files renamed on disk")
        # The log is saved before the batch has ended; the menu's Rollback is
        # off until it has.
        app.wait_enabled(window, ROLLBACK_BUTTON, "Rollback, once Apply has ended")

        app.press(window, "alt+r")
        app.popup(window)
        app.key("r")
        app.wait(lambda: log_bytes() == UTF8_BOM, "the log without the folder's record")
        app.wait(lambda: tree_snapshot(folder) == ENTRIES, "every name and content restored")
        app.wait_enabled(window, APPLY_BUTTON, "Apply, once Rollback and its listing have ended")

        code = app.close(window)
        if code != 0:
            raise AssertionError(f"the program ended with status {code}")
    except BaseException:
        server.screenshot(artifacts / "failure.png")
        with open(artifacts / "state.txt", "w", encoding="utf-8") as state:
            state.write(traceback.format_exc())
            state.write(f"\nnames on disk: {sorted(tree_snapshot(folder))}\n")
            state.write(f"log ({log_path}): {log_bytes()!r}\n")
        print(f"evidence kept in {artifacts}", file=sys.stderr)
        raise
    finally:
        app.kill()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("wine64")
    parser.add_argument("exe")
    parser.add_argument("prefix")
    parser.add_argument("--artifacts", default="window-e2e-artifacts")
    args = parser.parse_args()
    missing = [tool for tool in ("Xvfb", "xdotool") if not shutil.which(tool)]
    if missing:
        print(f"skipped: {', '.join(missing)} not installed (apt-get install xvfb xdotool)")
        return SKIPPED
    if sys.getfilesystemencoding() != "utf-8":
        print("the test needs UTF-8 file names (run with LC_ALL=C.UTF-8)", file=sys.stderr)
        return 1

    artifacts = Path(args.artifacts).resolve()
    shutil.rmtree(artifacts, ignore_errors=True)
    artifacts.mkdir(parents=True)
    work = Path(tempfile.mkdtemp(prefix="glyphwash-wine-e2e-")).resolve()
    server = prefix = None
    try:
        # The program and its table in a folder of their own, as installed.
        (work / "bin").mkdir()
        exe = work / "bin" / "glyphwash.exe"
        shutil.copy2(args.exe, exe)
        shutil.copy2(Path(args.exe).parent / "glyphwash.ini", work / "bin" / "glyphwash.ini")
        server = XServer(artifacts / "xvfb.log")
        prefix = WinePrefix(args.wine64, args.prefix, server.name)
        round_trip(server, prefix, exe, work, artifacts)
    finally:
        if prefix:
            prefix.end()
        if server:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)
    print("applied after the question, rolled back: every name, content and log record as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
