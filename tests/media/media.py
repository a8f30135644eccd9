"""Media for the tests and the benchmark: the FUSE passthrough
(passthrough.py) over a backing folder, the medium whose power can be cut
(lazy_medium.py), sshfs through an sshd of the test's own on loopback, and
exFAT through exfat-fuse on a loop device. Each is mounted for one test and
gone again on every way out, a failed assertion or a timeout included.

A machine without /dev/fuse, loop devices or the Debian packages, or one that
refuses to mount, makes the tests skip: Unavailable carries the reason.
GLYPHWASH_FUSE_DEVICE and GLYPHWASH_LOOP_CONTROL name other devices to
look for (a path that does not exist shows the skip).
"""

import os
import re
import shutil
import socket
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
PASSTHROUGH = HERE / "passthrough.py"
LAZY_MEDIUM = HERE / "lazy_medium.py"
SFTP_HOLD = HERE / "sftp_hold.py"
SSHD = "/usr/sbin/sshd"
SFTP_SERVER = "/usr/lib/openssh/sftp-server"
# Debian's python3-fusepy is importable by the system's interpreter only.
FUSE_PYTHON = os.environ.get("GLYPHWASH_FUSE_PYTHON", "/usr/bin/python3")
FUSE_DEVICE = os.environ.get("GLYPHWASH_FUSE_DEVICE", "/dev/fuse")
LOOP_CONTROL = os.environ.get("GLYPHWASH_LOOP_CONTROL", "/dev/loop-control")
TIMEOUT = 30
POLL = 0.01

# What a refused mount says (libfuse, fusermount, mount, losetup).
REFUSALS = ("Operation not permitted", "Permission denied", "failed to open /dev/fuse",
            "fuse device not found", "No such device", "failed to set up loop device")


# What a call on a medium that has gone says: the calls it was given, then
# every call after.
MEDIUM_LOST = ("Software caused connection abort", "Transport endpoint is not connected")


class Unavailable(Exception):
    """The medium cannot be had on this machine; the message says why."""


def wait_until(condition, what, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while not (value := condition()):
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(POLL)
    return value


def fuse_missing():
    """Why the passthrough cannot be mounted here, or None."""
    if not os.path.exists(FUSE_DEVICE):
        return f"{FUSE_DEVICE} is missing"
    try:
        os.close(os.open(FUSE_DEVICE, os.O_RDWR))
    except OSError as error:
        return f"{FUSE_DEVICE} cannot be opened: {error.strerror}"
    if not shutil.which("fusermount") and not shutil.which("fusermount3"):
        return "fusermount is missing (Debian package fuse3)"
    probe = subprocess.run([FUSE_PYTHON, "-c", "import fusepy"], capture_output=True, check=False)
    if probe.returncode != 0:
        return f"{FUSE_PYTHON} cannot import fusepy (Debian package python3-fusepy)"
    return None


def passthrough_missing():
    """Why the passthrough cannot be mounted here (tried once), or None."""
    if (missing := fuse_missing()) is not None:
        return missing
    with tempfile.TemporaryDirectory(prefix="glyphwash-media-probe-") as folder:
        try:
            Passthrough(folder, Path(folder) / "medium").stop()
        except Unavailable as refused:
            return str(refused)
    return None


def exfat_missing():
    """Why exFAT through exfat-fuse on a loop device cannot be had here, or None."""
    if not os.path.exists(FUSE_DEVICE):
        return f"{FUSE_DEVICE} is missing"
    if not os.path.exists(LOOP_CONTROL):
        return f"{LOOP_CONTROL} is missing: no loop devices"
    for tool, package in (("mkfs.exfat", "exfatprogs"), ("mount.exfat-fuse", "exfat-fuse"),
                          ("losetup", "mount")):
        if not shutil.which(tool, path=os.environ.get("PATH", "") + ":/usr/sbin:/sbin"):
            return f"{tool} is missing (Debian package {package})"
    return None


def mount_points():
    """The mount points of this process's namespace, as /proc lists them."""
    return {re.sub(r"\\([0-7]{3})", lambda octal: chr(int(octal[1], 8)), line.split(" ")[4])
            for line in Path("/proc/self/mountinfo").read_text().splitlines()}  # "\040": a space


def is_mounted(path):
    return os.path.realpath(path) in mount_points()


def unmount(path, lazy=True):
    """Unmounts path, lazily by default: a dead or stalled FUSE medium goes too."""
    path = os.path.realpath(path)
    while is_mounted(path):
        if os.geteuid() == 0:
            command = ["umount", *(["-l"] if lazy else []), path]
        else:
            command = ["fusermount", "-u", *(["-z"] if lazy else []), path]
        result = subprocess.run(command, capture_output=True, text=True, check=False)
        if result.returncode != 0 and is_mounted(path):
            raise AssertionError(f"{' '.join(command)} failed: {result.stderr.strip()}")


def end(process):
    """Ends a child that is still running: politely first."""
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def refusal_in(text):
    """The line of text that says mounting was refused, or None."""
    return next((line for line in text.splitlines()
                 if any(refusal in line for refusal in REFUSALS)), None)


def tail(path, lines=20):
    try:
        return "\n".join(Path(path).read_text(errors="replace").splitlines()[-lines:])
    except OSError:
        return ""


def wait_mounted(process, mountpoint, output, what, more=lambda: ""):
    """Waits until `process`, a FUSE file system writing to `output`, has
    mounted `mountpoint`: Unavailable where mounting was refused, an
    AssertionError where it ended first (with what more() adds)."""
    wait_until(lambda: is_mounted(mountpoint) or process.poll() is not None,
               f"{what} at {mountpoint}")
    if not is_mounted(mountpoint):
        said = tail(output)
        if refused := refusal_in(said):
            raise Unavailable(f"mounting {what} was refused: {refused}")
        raise AssertionError(
            f"{what} ended with {process.returncode} before it mounted:\n{said}{more()}")


class Passthrough:
    """passthrough.py over `backing`, mounted at `mountpoint` until stop().

    options are passthrough.py's own ("--delay-change", "2", ...). A stall is
    watched and released through a control folder beside the mount point.
    """

    def __init__(self, backing, mountpoint, *options):
        self.mountpoint = Path(mountpoint)
        self.mountpoint.mkdir(parents=True, exist_ok=True)
        self.control = Path(tempfile.mkdtemp(prefix="control-", dir=self.mountpoint.parent))
        self.output = self.control / "passthrough.log"
        with open(self.output, "wb") as output:
            self.process = subprocess.Popen(
                [FUSE_PYTHON, "-B", PASSTHROUGH, backing, self.mountpoint, *map(str, options),
                 "--control", self.control],
                stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)
        try:
            wait_mounted(self.process, self.mountpoint, self.output, "the passthrough")
        except BaseException:
            self.stop()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()

    def wait_stalled(self):
        wait_until(lambda: (self.control / "stalled").exists() or self.process.poll() is not None,
                   "the passthrough to stall")
        if not (self.control / "stalled").exists():
            raise AssertionError(f"the passthrough ended instead of stalling:\n{tail(self.output)}")

    def release(self):
        (self.control / "release").touch()

    def wait_gone(self):
        """Waits for a medium told to die; its mount stays until stop()."""
        try:
            self.process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            raise AssertionError("the passthrough did not die as told") from None

    def stop(self):
        if not self.control.exists():
            return  # stopped already
        self.release()  # a stalled call would hold the unmount
        unmount(self.mountpoint)
        end(self.process)
        shutil.rmtree(self.control, ignore_errors=True)


class LazyMedium:
    """lazy_medium.py over `backing` with `model` ("generous" or "strict"),
    mounted at `mountpoint` until cut() or stop()."""

    def __init__(self, backing, mountpoint, model):
        self.mountpoint = Path(mountpoint)
        self.mountpoint.mkdir(parents=True, exist_ok=True)
        self.output = Path(backing).parent / (Path(backing).name + ".log")
        with open(self.output, "ab") as output:
            self.process = subprocess.Popen(
                [FUSE_PYTHON, "-B", LAZY_MEDIUM, backing, self.mountpoint, "--model", model],
                stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)
        try:
            wait_mounted(self.process, self.mountpoint, self.output, "the lazy medium")
        except BaseException:
            self.stop()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()

    def cut(self):
        """The power goes: whatever was not synced is lost, and the mount
        with it."""
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        unmount(self.mountpoint)

    def stop(self):
        unmount(self.mountpoint)
        end(self.process)


class ExfatMedium:
    """An exFAT image of size_mib on a loop device, mounted through exfat-fuse
    at mountpoint until stop(). The image lives beside the mount point."""

    def __init__(self, mountpoint, size_mib=64):
        self.mountpoint = Path(mountpoint)
        self.mountpoint.mkdir(parents=True, exist_ok=True)
        self.image = self.mountpoint.parent / (self.mountpoint.name + ".img")
        self.device = None
        try:
            with open(self.image, "wb") as image:
                image.truncate(size_mib << 20)
            self._run("mkfs.exfat", "-L", "GLYPHWASH", self.image)
            self.device = self._run("losetup", "--find", "--show", self.image).strip()
            self._run("mount.exfat-fuse", self.device, self.mountpoint)
            wait_until(lambda: is_mounted(self.mountpoint), f"exFAT at {self.mountpoint}")
        except BaseException:
            self.stop()
            raise

    @staticmethod
    def _run(*command):
        result = subprocess.run(list(map(str, command)), capture_output=True, text=True,
                                check=False)
        if result.returncode != 0:
            said = (result.stderr + result.stdout).strip()
            if refused := refusal_in(said):
                raise Unavailable(f"{command[0]} was refused: {refused}")
            raise AssertionError(f"{' '.join(map(str, command))} failed: {said}")
        return result.stdout

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()

    def remount(self, mountpoint):
        """The same volume at another mount point, as an automounter does
        when the stick comes back and its old mount point is taken."""
        unmount(self.mountpoint, lazy=False)
        self.mountpoint = Path(mountpoint)
        self.mountpoint.mkdir(parents=True, exist_ok=True)
        self._run("mount.exfat-fuse", self.device, self.mountpoint)
        wait_until(lambda: is_mounted(self.mountpoint), f"exFAT at {self.mountpoint}")

    def stop(self):
        # Not lazy: exfat-fuse writes the volume out before umount returns,
        # and the loop device is free once it has.
        try:
            unmount(self.mountpoint, lazy=False)
        except AssertionError:
            unmount(self.mountpoint)
        if self.device:
            subprocess.run(["losetup", "-d", self.device], capture_output=True, check=False)
            self.device = None
        self.image.unlink(missing_ok=True)


def sshfs_missing():
    """Why sshfs through an sshd of the test's own cannot be had here, or None."""
    if not os.path.exists(FUSE_DEVICE):
        return f"{FUSE_DEVICE} is missing"
    for tool, package in ((SSHD, "openssh-server"), (SFTP_SERVER, "openssh-sftp-server"),
                          ("ssh-keygen", "openssh-client"), ("sshfs", "sshfs")):
        if not shutil.which(tool):
            return f"{tool} is missing (Debian package {package})"
    return None


def free_port():
    """A TCP port on 127.0.0.1 that nothing listens on just now."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def accepts(port):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


class ExfatStickForClass:
    """For a TestCase class: one exFAT volume for the whole class, as
    cls.medium; a class whose volume cannot be had is skipped with the
    reason. Put it before the TestCase base."""

    stick_prefix = "glyphwash-exfat-"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.stick_root = Path(tempfile.mkdtemp(prefix=cls.stick_prefix))
        try:
            cls.medium = ExfatMedium(cls.stick_root / "stick")
        except Unavailable as refused:
            shutil.rmtree(cls.stick_root, ignore_errors=True)
            raise unittest.SkipTest(str(refused)) from None
        except BaseException:
            shutil.rmtree(cls.stick_root, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.medium.stop()
        shutil.rmtree(cls.stick_root, ignore_errors=True)
        super().tearDownClass()


class SshfsMedium:
    """`backing` (a local folder) mounted at `mountpoint` through sshfs and an
    sshd of the medium's own on 127.0.0.1: its own host key, configuration,
    authorized key and pid file in a folder beside the mount point. The sftp
    subsystem is sftp_hold.py, which holds the answer to the first link whose
    new name is `hold` (bytes), if given, until release()."""

    def __init__(self, backing, mountpoint, hold=None):
        self.mountpoint = Path(mountpoint)
        self.mountpoint.mkdir(parents=True, exist_ok=True)
        self.folder = Path(tempfile.mkdtemp(prefix="sshd-", dir=self.mountpoint.parent))
        self.sshd = self.sshfs = None
        try:
            if hold is not None:
                (self.folder / "hold").write_bytes(hold)
            self._start_sshd()
            self._mount(backing)
        except BaseException:
            self.stop()
            raise

    def _start_sshd(self):
        for key in ("host_key", "user_key"):
            subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f",
                            self.folder / key], check=True, stdin=subprocess.DEVNULL)
        shutil.copy(self.folder / "user_key.pub", self.folder / "authorized_keys")
        # Privilege separation needs it; Debian's sshd makes it at start only.
        os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
        for _ in range(5):  # another process may take the port first
            self.port = free_port()
            config = self.folder / "sshd_config"
            config.write_text("\n".join([
                "ListenAddress 127.0.0.1", f"Port {self.port}",
                f"HostKey {self.folder / 'host_key'}", f"PidFile {self.folder / 'sshd.pid'}",
                f"AuthorizedKeysFile {self.folder / 'authorized_keys'}",
                "PermitRootLogin prohibit-password", "PasswordAuthentication no",
                "KbdInteractiveAuthentication no", "UsePAM no", "StrictModes no",
                f"Subsystem sftp {FUSE_PYTHON} -B {SFTP_HOLD} {self.folder}", ""]))
            self.log = self.folder / "sshd.log"
            with open(self.log, "wb") as log:
                self.sshd = subprocess.Popen([SSHD, "-D", "-e", "-f", config],
                                             stdin=subprocess.DEVNULL, stdout=log, stderr=log)
            wait_until(lambda: accepts(self.port) or self.sshd.poll() is not None,
                       f"sshd on port {self.port}")
            if self.sshd.poll() is None:
                return
        raise AssertionError(f"sshd did not start:\n{tail(self.log)}")

    def _mount(self, backing):
        key = self.folder / "user_key"
        with open(self.folder / "sshfs.log", "wb") as log:
            self.sshfs = subprocess.Popen(
                ["sshfs", "-f", "-p", str(self.port), "-o",
                 f"IdentityFile={key},BatchMode=yes,StrictHostKeyChecking=no,"
                 "UserKnownHostsFile=/dev/null,LogLevel=ERROR",
                 f"root@127.0.0.1:{os.path.realpath(backing)}", self.mountpoint],
                stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        wait_mounted(self.sshfs, self.mountpoint, self.folder / "sshfs.log", "sshfs",
                     lambda: f"\nsshd said:\n{tail(self.log)}")

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()

    def wait_held(self):
        """Waits for the held link: done on the server, its answer not given."""
        wait_until(lambda: (self.folder / "held").exists() or self.sshfs.poll() is not None,
                   "the link's answer to be held")
        if not (self.folder / "held").exists():
            raise AssertionError(f"sshfs ended:\n{tail(self.folder / 'sshfs.log')}")

    def release(self):
        (self.folder / "release").touch()

    def stop(self):
        if not self.folder.exists():
            return  # stopped already
        self.release()
        unmount(self.mountpoint)
        end(self.sshfs)
        end(self.sshd)  # its own pid: the machine's sshd, if any, is left alone
        shutil.rmtree(self.folder, ignore_errors=True)


class Program:
    """The built glyphwash, copied beside a substitution table of the test's
    own (the program reads the table beside its real executable)."""

    def __init__(self, binary, table_text, folder):
        bin_folder = Path(folder) / "bin"
        bin_folder.mkdir(parents=True)
        self.path = bin_folder / "glyphwash"
        shutil.copy2(binary, self.path)
        (bin_folder / "glyphwash.ini").write_text(table_text, encoding="utf-8")


class User:
    """A user of the program with a home, data and config folder of their own
    on the local disk (the log is never on the medium under test)."""

    def __init__(self, program, folder, data=None):
        """data: the data folder (XDG_DATA_HOME), made by the program where it
        is given; root/data otherwise."""
        self.program = program
        self.root = Path(folder)
        self.data = Path(data) if data else self.root / "data"
        for name in ("home", "config") + (() if data else ("data",)):
            (self.root / name).mkdir(parents=True, exist_ok=True)

    def environment(self):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C.UTF-8",
               "HOME": str(self.root / "home"), "XDG_DATA_HOME": str(self.data),
               "XDG_CONFIG_HOME": str(self.root / "config")}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        return env

    def start(self, *args):
        return subprocess.Popen([self.program.path, *map(str, args)], env=self.environment(),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)

    def run(self, *args):
        """(exit status, stderr as text)."""
        code, _, err = self.output(*args)
        return code, err

    def output(self, *args):
        """(exit status, stdout, stderr), both as text."""
        process = self.start(*args)
        try:
            out, err = process.communicate(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            raise AssertionError(f"glyphwash {' '.join(map(str, args))} did not end") from None
        return process.returncode, out.decode(errors="replace"), err.decode(errors="replace")

    def record(self, folder):
        """The log's lines for folder ("new=old" each), as the file holds them."""
        log = self.data / "glyphwash" / "glyphwash.log"
        if not log.exists():
            return []
        lines, current = [], None
        for line in log.read_bytes().removeprefix(b"\xef\xbb\xbf").decode().split("\r\n"):
            if line.startswith("[") and line.endswith("]"):
                current = line[1:-1]
            elif line and current == str(folder):
                lines.append(line)
        return lines


def entries(folder):
    """{name as bytes: (st_nlink, content, or "<dir>")} of what folder holds."""
    found = {}
    for entry in os.scandir(os.fsencode(folder)):
        status = entry.stat(follow_symlinks=False)
        if entry.is_dir(follow_symlinks=False):
            found[entry.name] = (1, "<dir>")
        else:
            with open(entry.path, "rb") as file:
                found[entry.name] = (status.st_nlink, file.read())
    return found


SKIPPED = 77  # the exit status ctest reads as skipped


def run_groups(classes, cleanup=lambda: None):
    """Runs the test classes, then cleanup(), says why whatever was skipped
    was, and gives the exit status: 1 on a failure, SKIPPED when nothing ran
    (every test skipped, or a class skipped whole), else 0."""
    loader = unittest.TestLoader()
    suite = unittest.TestSuite(loader.loadTestsFromTestCase(cls) for cls in classes)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    cleanup()
    for _, reason in result.skipped:
        print(f"skipped: {reason}")
    if not result.wasSuccessful():
        return 1
    # A class skipped in setUpClass runs no test; one skipped inside counts as run.
    return SKIPPED if result.testsRun in (0, len(result.skipped)) else 0
