"""glyphwash.exe under wine64, its window shown through Qt's windows platform
and Wine's X11 driver on a private Xvfb, driven like the Linux program.

WineApp is harness.App with another start: everything the Linux end-to-end
tests do to a window (find it, key it, read its buttons' state and pixels,
close it) works on the X windows Wine makes for the Win32 ones, which carry
the program's title, its pid (_NET_WM_PID) and, for a message box, the
dialog type.
"""

import os
import subprocess
import sys
from pathlib import Path

# Wine starts slowly on a loaded machine: a wait only bounds a hang.
os.environ.setdefault("GLYPHWASH_E2E_TIMEOUT", "120")
sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "e2e"))
import harness  # noqa: E402


def windows_path(path):
    """The Linux path as Wine's Z: drive names it."""
    return "Z:" + str(path).replace("/", "\\")


class WinePrefix:
    """A Wine prefix of the caller's, with its processes shown on one display."""

    def __init__(self, wine64, path, display, **environment):
        self.wine64 = str(wine64)
        self.path = Path(path)
        self.wineserver = str(Path(wine64).parent / "wineserver")
        # Wine passes WINEPATH (where Qt's DLLs are) through to the search
        # path; QT_* variables of the Unix environment never reach the program.
        self.environment = {name: value for name, value in os.environ.items()
                            if not name.startswith("QT_")}
        self.environment.update(WINEPREFIX=str(self.path), WINEDEBUG="-all", DISPLAY=display,
                                **environment)
        # Made with this display: the desktop process of a prefix set up
        # without one shows no window.
        if not (self.path / "system.reg").exists():
            self.path.mkdir(parents=True, exist_ok=True)
            self.run("wineboot", "-i")

    def run(self, *command):
        """A Windows command's output, with Windows' line ends taken off."""
        done = subprocess.run([self.wine64, *command], env=self.environment,
                              capture_output=True, timeout=harness.TIMEOUT, check=False)
        return done.stdout.decode("utf-8", errors="replace").replace("\r", "").strip()

    def unix_path(self, path):
        return Path(self.run("winepath", "-u", path))

    def local_app_data(self):
        """%LOCALAPPDATA% as a Windows process sees it, as a Linux path."""
        return self.unix_path(self.run("cmd", "/c", "echo %LOCALAPPDATA%")).resolve()

    def end(self):
        """Ends the prefix's processes (its desktop, and a program left over)."""
        subprocess.run([self.wineserver, "-k"], env=self.environment,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)


class WineApp(harness.App):
    """One run of glyphwash.exe in the prefix, on the server's display."""

    def __init__(self, server, prefix, exe, output_path, args=(), cwd=None):
        self.server = server
        self.sandbox = None
        self.output_path = output_path
        # wine64 becomes the Windows process: its pid is the window's and its
        # exit status the program's.
        with open(output_path, "wb") as output:
            self.process = subprocess.Popen(
                [prefix.wine64, str(exe), *args], cwd=cwd or Path(exe).parent,
                stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT,
                env=prefix.environment)
        self.main_window_seen = False

    def _windows(self):
        # xdotool gives up with BadWindow when one of Wine's short-lived
        # windows goes while it walks the tree: none seen, look again.
        try:
            return super()._windows()
        except (AssertionError, ValueError):
            return []

    def popup(self, main):
        """Waits for a menu opened from the main window: another window of the
        program's, not a dialog (Wine gives it the program's title)."""
        return self.wait(lambda: next((w for w, dialog in self._windows()
                                       if w != main and not dialog), None), "the menu")

    def key(self, *keys):
        """Keys to whatever has the keyboard (an open menu grabs it)."""
        self.server.xdotool("key", "--clearmodifiers", *keys)
