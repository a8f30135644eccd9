#!/usr/bin/python3
"""A FUSE file system that passes every call through to a backing folder,
slowly or with faults on request: a stand-in for network shares and USB
media the tests can break at will.

    passthrough.py BACKING MOUNTPOINT [--delay-change MS] [--delay-stat MS]
                   [--refuse-link ERRNO] [--stall-after OP:N] [--die-after OP:N]
                   [--control DIR]

--delay-change  sleep this long in every call that changes something
                (rename, link, unlink, mkdir, rmdir, create, write ...)
--delay-stat    sleep this long in every getattr (stat, lstat)
--refuse-link   answer every link() with this error (EPERM, EACCES, EXDEV ...)
--stall-after   once the Nth successful OP (link, unlink, rename ...) is done
                on the backing folder, hold its answer, and so every further
                call, until DIR/release appears or SIGUSR1 comes; DIR/stalled
                is written when the stall starts
--die-after     once the Nth successful OP is done and answered, exit without
                answering anything more: the medium is gone, and every call
                on the mount fails with "Transport endpoint is not connected"

Runs in the foreground, single-threaded: one call at a time, in the order the
kernel sends them, so a stall holds everything behind it. Needs Debian's
python3-fusepy, which only /usr/bin/python3 imports.

fusepy drives libfuse 2, which does not know the kernel's RENAME2 request: the
kernel answers renameat2() with any flag (RENAME_NOREPLACE among them) with
EINVAL before it reaches our rename, while a plain rename() goes through (as
checked on Debian 12's kernel and libfuse 2.9), and sshfs answers such flags
with EINVAL too. So a program that renames without replacing takes its
fallback here.
"""

import argparse
import ctypes
import errno
import os
import signal
import sys
import threading
import time
from pathlib import Path

from fusepy import FUSE, FuseOSError, Operations

# How long a dying medium waits for the next call before it goes anyway.
DIE_GRACE = 0.2
PR_SET_PDEATHSIG = 1


def milliseconds(text):
    return float(text) / 1000


def fault(text):
    operation, _, count = text.partition(":")
    if not operation or not count.isdigit() or int(count) < 1:
        raise argparse.ArgumentTypeError(f"expected OP:N (N >= 1), got {text!r}")
    return operation, int(count)


def error_number(text):
    number = getattr(errno, text, None)
    if not isinstance(number, int):
        raise argparse.ArgumentTypeError(f"unknown errno name {text!r}")
    return number


class Passthrough(Operations):
    use_ns = True

    def __init__(self, backing, options):
        self.backing = os.fsencode(os.path.realpath(backing))
        self.options = options
        self.counts = {}
        self.parent = os.getppid()
        self.released = threading.Event()
        self.dying = False

    # Paths come as latin-1 text, one character per byte, so any name passes
    # byte for byte.
    def real(self, path):
        return self.backing + path.encode("latin-1")

    def __call__(self, operation, *args):
        if self.dying:
            os._exit(0)
        if operation in CHANGES:
            time.sleep(self.options.delay_change)
        elif operation == "getattr":
            time.sleep(self.options.delay_stat)
        try:
            result = super().__call__(operation, *args)
        except OSError as error:
            raise FuseOSError(error.errno) from None
        self.counts[operation] = self.counts.get(operation, 0) + 1
        if self.options.stall_after == (operation, self.counts[operation]):
            self.stall()
        if self.options.die_after == (operation, self.counts[operation]):
            # The answer to this call still goes out; nothing after it does.
            self.dying = True
            threading.Timer(DIE_GRACE, os._exit, (0,)).start()
        return result

    def stall(self):
        control = Path(self.options.control)
        (control / "stalled").write_text(f"{os.getpid()}\n")
        release = control / "release"
        while not (self.released.is_set() or release.exists()):
            if os.getppid() != self.parent:  # the test is gone: hold nothing
                break
            self.released.wait(0.01)

    # --- reading ---------------------------------------------------------

    def getattr(self, path, fh=None):
        status = os.lstat(self.real(path))
        return {key: getattr(status, key) for key in (
            "st_mode", "st_ino", "st_nlink", "st_uid", "st_gid", "st_size", "st_blocks")} | {
            "st_atime": status.st_atime_ns, "st_mtime": status.st_mtime_ns,
            "st_ctime": status.st_ctime_ns}

    def readdir(self, path, fh):
        yield from (".", "..")
        with os.scandir(self.real(path)) as entries:
            for entry in entries:
                # The kind, as a disk's folder says it, so that a listing
                # needs no stat per entry.
                mode = 0o40000 if entry.is_dir(follow_symlinks=False) else (
                    0o120000 if entry.is_symlink() else 0o100000)
                yield entry.name.decode("latin-1"), {"st_mode": mode, "st_ino": entry.inode()}, 0

    def readlink(self, path):
        return os.readlink(self.real(path)).decode("latin-1")

    def statfs(self, path):
        status = os.statvfs(self.real(path))
        return {key: getattr(status, key) for key in (
            "f_bsize", "f_frsize", "f_blocks", "f_bfree", "f_bavail", "f_files", "f_ffree",
            "f_favail", "f_flag", "f_namemax")}

    def open(self, path, flags):
        return os.open(self.real(path), flags)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def release(self, path, fh):
        os.close(fh)

    def flush(self, path, fh):
        pass

    def fsync(self, path, datasync, fh):
        (os.fdatasync if datasync else os.fsync)(fh)

    # --- changing --------------------------------------------------------

    def create(self, path, mode, fi=None):
        return os.open(self.real(path), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        os.truncate(self.real(path), length)

    def mkdir(self, path, mode):
        os.mkdir(self.real(path), mode)

    def rmdir(self, path):
        os.rmdir(self.real(path))

    def unlink(self, path):
        os.unlink(self.real(path))

    def rename(self, old, new):
        os.rename(self.real(old), self.real(new))

    def link(self, target, source):
        if self.options.refuse_link:
            raise FuseOSError(self.options.refuse_link)
        os.link(self.real(source), self.real(target))

    def symlink(self, target, source):
        os.symlink(source.encode("latin-1"), self.real(target))

    def chmod(self, path, mode):
        os.chmod(self.real(path), mode)

    def chown(self, path, uid, gid):
        os.lchown(self.real(path), uid, gid)

    def utimens(self, path, times=None):
        if times is None:
            os.utime(self.real(path), follow_symlinks=False)
        else:
            os.utime(self.real(path), ns=times, follow_symlinks=False)


CHANGES = {"create", "write", "truncate", "mkdir", "rmdir", "unlink", "rename", "link", "symlink",
           "chmod", "chown", "utimens"}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("backing")
    parser.add_argument("mountpoint")
    parser.add_argument("--delay-change", type=milliseconds, default=0.0, metavar="MS")
    parser.add_argument("--delay-stat", type=milliseconds, default=0.0, metavar="MS")
    parser.add_argument("--refuse-link", type=error_number, metavar="ERRNO")
    parser.add_argument("--stall-after", type=fault, metavar="OP:N")
    parser.add_argument("--die-after", type=fault, metavar="OP:N")
    parser.add_argument("--control", metavar="DIR", help="where stalled/release go")
    options = parser.parse_args()
    if options.stall_after and not options.control:
        parser.error("--stall-after needs --control")

    # Ends with the test that started it (libfuse unmounts on SIGTERM), so a
    # test killed by its timeout leaves no medium behind.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    operations = Passthrough(options.backing, options)
    # SIGUSR1 is seen while a stall waits: single-threaded, the stall runs on
    # the main thread, the only one Python runs signal handlers on.
    signal.signal(signal.SIGUSR1, lambda *_: operations.released.set())
    # No kernel caching of names or attributes, so that every stat reaches the
    # medium (and its delay) as on a share that others change too; use_ino
    # hands on the backing folder's inode numbers, so two links of one file
    # show as one inode with st_nlink 2.
    try:
        FUSE(operations, options.mountpoint, foreground=True, nothreads=True, use_ino=True,
             encoding="latin-1", fsname="glyphwash-passthrough", subtype="passthrough",
             attr_timeout=0, entry_timeout=0, negative_timeout=0)
    except RuntimeError:
        return 1  # libfuse has said why
    return 0


if __name__ == "__main__":
    sys.exit(main())
