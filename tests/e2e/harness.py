"""Runs the real glyphwash under a private Xvfb and drives it like a user.

Every test gets its own X server, home folder, data folder and layout store,
and a copy of the binary with the substitution table beside it. Input goes
through xdotool (XTEST), so Qt sees ordinary key presses and clicks.
"""

import os
import re
import select
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import x11

# Generous, since the sanitizer build starts slowly on a busy machine; a
# passing run never waits for a deadline, only for what it polls.
TIMEOUT = float(os.environ.get("GLYPHWASH_E2E_TIMEOUT", "30"))
POLL = 0.02

SCREEN = (1600, 1000)  # the window's designed place and size fit whole
BOTTOM_BAR_HEIGHT = 39
# The bottom bar's buttons, their centres in the bar's own coordinates.
APPLY_BUTTON = (231 + 95, 5 + 14)
ROLLBACK_BUTTON = (428 + 94, 5 + 14)
UTF8_BOM = b"\xef\xbb\xbf"


class ProgramEnded(AssertionError):
    pass


def wait_until(condition, what, timeout=TIMEOUT):
    """Polls until condition() is truthy and returns its value."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(POLL)


def tree_snapshot(folder):
    """Every entry below the folder: file contents by relative path, "<dir>" for folders."""
    found = {}
    for parent, folders, files in os.walk(folder):
        relative = Path(parent).relative_to(folder)
        for name in folders:
            found[str(relative / name)] = "<dir>"
        for name in files:
            found[str(relative / name)] = (Path(parent) / name).read_bytes()
    return found


def make_entries(folder, entries):
    """Makes the entries of a snapshot (tree_snapshot's form) in the folder."""
    for name, content in entries.items():
        path = folder / name
        if content == "<dir>":
            path.mkdir()
        else:
            path.write_bytes(content)


def renamed(entries, renames):
    """The snapshot after renaming top-level entries (old -> new), their contents kept."""
    result = {}
    for name, content in entries.items():
        top, _, rest = name.partition("/")
        top = renames.get(top, top)
        result[f"{top}/{rest}" if rest else top] = content
    return result


def log_file_bytes(sections):
    """The rename log as the program writes it: [(folder, [line, ...]), ...]."""
    text = "".join(f"[{folder}]\r\n" + "".join(f"{line}\r\n" for line in lines) + "\r\n"
                   for folder, lines in sections)
    return UTF8_BOM + text.encode("utf-8")


def read_layout_store(path):
    """The store's values as {key path (lower case): {value name (lower case): value}}."""
    keys, current = {}, None
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        if line.startswith("[") and line.endswith("]"):
            current = keys.setdefault(line[1:-1].lower(), {})
            continue
        match = re.fullmatch(r'"((?:[^"\\]|\\.)*)"=(.*)', line)
        if not match or current is None:
            continue
        name, raw = re.sub(r"\\(.)", r"\1", match[1]).lower(), match[2]
        if raw.startswith("dword:"):
            current[name] = int(raw[6:], 16)
        elif raw.startswith('"') and raw.endswith('"'):
            current[name] = re.sub(r"\\(.)", r"\1", raw[1:-1])
        else:
            current[name] = raw
    return keys


class Sandbox:
    """A private world for one test: home with a desktop, data and config folders."""

    def __init__(self, binary, table):
        self.root = Path(tempfile.mkdtemp(prefix="glyphwash-e2e-")).resolve()
        self.home = self.root / "home"
        self.desktop = self.home / "Desktop"
        self.scratch = self.desktop / "scratch"
        self.local_app_data = self.root / "local"
        self.config = self.root / "config"
        self.runtime = self.root / "runtime"
        for folder in (self.scratch, self.local_app_data, self.config):
            folder.mkdir(parents=True)
        self.runtime.mkdir(mode=0o700)
        bin_folder = self.root / "bin"
        bin_folder.mkdir()
        self.binary = bin_folder / "glyphwash"
        shutil.copy2(binary, self.binary)
        # The window is a module the program loads from beside itself.
        module = Path(binary).parent / "window" / "glyphwash-window.so"
        if module.exists():
            (bin_folder / "window").mkdir()
            shutil.copy2(module, bin_folder / "window" / module.name)
        shutil.copy2(table, bin_folder / "glyphwash.ini")

    @property
    def log_path(self):
        return self.local_app_data / "glyphwash" / "glyphwash.log"

    @property
    def store_path(self):
        return self.config / "Korvane" / "hkcu.reg"

    def layout(self, key):
        """The values of one layout key below the program's base key."""
        base = r"HKEY_CURRENT_USER\Software\Korvane\glyphwash" + "\\"
        return read_layout_store(self.store_path).get((base + key).lower(), {})

    def environment(self, display, **overrides):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LC_ALL": "C.UTF-8",
            "DISPLAY": display,
            "HOME": str(self.home),
            "LOCALAPPDATA": str(self.local_app_data),
            "XDG_CONFIG_HOME": str(self.config),
            "XDG_RUNTIME_DIR": str(self.runtime),
            "QT_QPA_PLATFORM": "xcb",
            # Fusion lets the mouse select a message box's text, which is how
            # the tests read it.
            "QT_STYLE_OVERRIDE": "Fusion",
        }
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        env.update(overrides)
        return {name: value for name, value in env.items() if value is not None}

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class XServer:
    """A private Xvfb on a free display number."""

    def __init__(self, log_path, screen=SCREEN):
        self.screen = screen
        self._log = open(log_path, "wb")
        read_end, write_end = os.pipe()
        self._process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{screen[0]}x{screen[1]}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=self._log, stderr=subprocess.STDOUT)
        os.close(write_end)
        self.x = None
        try:
            number = b""
            deadline = time.monotonic() + TIMEOUT
            while not number.endswith(b"\n"):
                if not select.select([read_end], [], [], max(0, deadline - time.monotonic()))[0]:
                    raise RuntimeError("Xvfb did not report its display")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise RuntimeError(f"Xvfb ended early (see {log_path})")
                number += chunk
            self.name = f":{int(number)}"
            self.x = x11.Display(self.name)
            # The pointer starts in the middle of the screen, where the windows
            # open; in a corner it causes no hover effect in pictures compared.
            self.xdotool("mousemove", screen[0] - 1, screen[1] - 1)
        except BaseException:
            self.stop()
            raise
        finally:
            os.close(read_end)

    def run(self, *command):
        return subprocess.run(command, env={**os.environ, "DISPLAY": self.name},
                              capture_output=True, timeout=TIMEOUT, check=False)

    def xdotool(self, *args):
        result = self.run("xdotool", *map(str, args))
        if result.returncode != 0:
            raise AssertionError(f"xdotool {' '.join(map(str, args))} failed: "
                                 f"{result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode()

    def screenshot(self, path):
        if shutil.which("import"):
            self.run("import", "-window", "root", str(path))

    def stop(self):
        if self.x:
            self.x.close()
            self.x = None
        if self._process.poll() is None:
            self._process.terminate()
            try:
                self._process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self._process.kill()
                self._process.wait()
        self._log.close()


class App:
    """One run of the program in the sandbox, and what the user can do with it."""

    def __init__(self, server, sandbox, output_path, args=(), **environment):
        self.server = server
        self.sandbox = sandbox
        self.output_path = output_path
        with open(output_path, "wb") as output:
            self.process = subprocess.Popen(
                [str(sandbox.binary), *args], cwd=sandbox.root, stdin=subprocess.DEVNULL,
                stdout=output, stderr=subprocess.STDOUT,
                env=sandbox.environment(server.name, **environment))
        self.main_window_seen = False

    # --- waiting -----------------------------------------------------------

    def _alive(self, what):
        code = self.process.poll()
        if code is not None:
            raise ProgramEnded(f"glyphwash ended with code {code} while waiting for {what}; "
                               f"its output: {self.output()!r}")

    def wait(self, condition, what):
        def check():
            self._alive(what)
            return condition()
        return wait_until(check, what)

    def sanitizer_reports(self):
        """The reports of AddressSanitizer, LeakSanitizer and UBSan in the program's output."""
        return [line for line in self.output().splitlines()
                if ("Sanitizer" in line and "ERROR" in line) or "runtime error:" in line]

    def output(self):
        return Path(self.output_path).read_text(errors="replace")

    def _windows(self):
        """The program's visible top-level windows: [(id, is a dialog)]."""
        found = self.server.run("xdotool", "search", "--all", "--onlyvisible", "--pid",
                                str(self.process.pid), "--name", "^Glyphwash$")
        windows = []
        for line in found.stdout.decode().split():
            window = int(line)
            windows.append((window, "_NET_WM_WINDOW_TYPE_DIALOG" in
                            self.server.x.window_types(window)))
        if any(not dialog for _, dialog in windows):
            self.main_window_seen = True
        return windows

    def main_window(self):
        """Waits for the main window "Glyphwash" and returns its id."""
        window = self.wait(lambda: next((w for w, dialog in self._windows() if not dialog), None),
                           "the main window")
        self.server.xdotool("windowfocus", "--sync", window)
        return window

    def message_box(self):
        """Waits for a message box (a dialog titled "Glyphwash") and returns its id."""
        return self.wait(lambda: next((w for w, dialog in self._windows() if dialog), None),
                         "a message box")

    def wait_exit(self, what="the program to end"):
        wait_until(lambda: self.process.poll() is not None, what)
        return self.process.returncode

    # --- input -------------------------------------------------------------

    def geometry(self, window):
        """The window's place and size on the screen: (x, y, width, height)."""
        shell = self.server.xdotool("getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in shell.split())
        return tuple(int(values[name]) for name in ("X", "Y", "WIDTH", "HEIGHT"))

    def size(self, window):
        return self.geometry(window)[2:]

    def press(self, window, *keys):
        self.server.xdotool("windowfocus", "--sync", window, "key", "--clearmodifiers", *keys)

    def click(self, window, x, y):
        # No --sync on moves: it waits forever when the pointer is already
        # there, and the server keeps the order of the events anyway.
        self.server.xdotool("windowfocus", "--sync", window,
                            "mousemove", "--window", window, x, y, "click", "1")

    def drag(self, window, start, end):
        middle = ((start[0] + end[0]) // 2, (start[1] + end[1]) // 2)
        self.server.xdotool("mousemove", "--window", window, *start, "mousedown", "1",
                            "mousemove", "--window", window, *middle,
                            "mousemove", "--window", window, *end, "mouseup", "1")

    def list_region(self, window):
        """The part of the window right of the folder tree, above the bottom bar."""
        width, height = self.size(window)
        left = 260
        return left, 0, width - left, height - BOTTOM_BAR_HEIGHT - 2

    def settled_pixels(self, window, region, quiet=0.2):
        """The region's pixels once they have not changed for `quiet` seconds.

        A window that has just opened or got the focus still paints for a
        moment; a picture taken then would change without any input.
        """
        last, since = None, time.monotonic()

        def quiet_long_enough():
            nonlocal last, since
            now = self.server.x.pixels(window, *region)
            if not now:
                raise AssertionError("cannot read the window's pixels")
            if now != last:
                last, since = now, time.monotonic()
            return last if time.monotonic() - since >= quiet else None
        return self.wait(quiet_long_enough, "the window to finish painting")

    def expect_list_change(self, window, action):
        """Runs the action and waits until the rename list shows something new,
        with no dialog over it: the listing has ended (a long one's progress
        dialog would change the pixels too)."""
        region = self.list_region(window)
        before = self.settled_pixels(window, region)
        action()
        self.wait(lambda: self.server.x.pixels(window, *region) != before
                  and not any(dialog for _, dialog in self._windows()),
                  "the rename list to show the new listing")

    def bottom_bar_point(self, window, x, y):
        """A point given in the bottom bar's own coordinates, in window coordinates."""
        _, height = self.size(window)
        return x, height - BOTTOM_BAR_HEIGHT + y

    def button_enabled(self, window, centre):
        """Whether the bottom bar's button around `centre` (bar coordinates) shows
        itself enabled: its caption in dark text, not greyed out as while a
        command runs or when there is nothing to do."""
        x, y = self.bottom_bar_point(window, *centre)
        # The caption, right of the icon; Fusion greys a disabled one to a
        # light grey, an enabled one is black.
        rows = self.server.x.rgb(window, x - 50, y - 6, 130, 12)
        dark = sum(1 for row in rows for i in range(0, len(row), 3) if max(row[i:i + 3]) < 80)
        return dark >= 20

    def wait_enabled(self, window, centre, what):
        """Waits until the button shows itself enabled: the command before it has
        ended and the window offers this one."""
        self.wait(lambda: self.button_enabled(window, centre), what)

    # --- message boxes and closing -------------------------------------------

    def box_text(self, box):
        """The message box's text, as the user can copy it: select the text, Ctrl+C."""
        width, _ = self.size(box)
        # The text sits right of the icon, its first line near the top.
        self.server.x.claim_clipboard()
        self.click(box, max(width // 2, 90), 20)
        self.press(box, "ctrl+a", "ctrl+c")
        # The keys reach the program later: the copy is made once it has
        # taken the clipboard over.
        self.wait(lambda: not self.server.x.clipboard_claimed(), "the box's text to be copied")
        return self.server.x.clipboard_text(TIMEOUT)

    def answer_box(self, box):
        """Presses Enter (the box's OK) and waits until the box is gone."""
        self.press(box, "Return")
        wait_until(lambda: self.process.poll() is not None
                   or box not in [w for w, _ in self._windows()], "the message box to close")

    def close(self, window):
        """Closes the main window as a window manager does, and waits for the program to end."""
        self.server.x.request_close(window)
        return self.wait_exit("the program to end after its window was closed")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
