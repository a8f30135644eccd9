#!/usr/bin/env bash
# Installs the Debian packages a command needs, when any is missing.
# Usage: source scripts/deps.sh; require_packages pkg...
require_packages() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Glyphwash needs these Debian packages; install them as root, then run this command again:" >&2
    echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building, installing and packaging the program needs (scripts/run):
# the compiler and CMake, ICU and Qt, help2man for the manual page made from
# --help, gettext's msgfmt for the translations (po/), and dpkg-dev for
# cpack's Debian package. No test tool. qt6-translations-l10n is what the
# window runs with: Qt's own texts (the standard buttons, the line editor's
# menu) in the user's language.
BUILD_PACKAGES=(build-essential cmake ninja-build pkg-config libicu-dev qt6-base-dev
                help2man gettext dpkg-dev qt6-translations-l10n)

# What the unit and window tests and the benchmark add (scripts/test, also
# with --quick): Python checks the default table against its script, and the
# ASCII table through PyICU (python3-icu, for the system's Python). Qt Test
# comes with qt6-base-dev. The media tests (tests/media/) mount exFAT through
# exfat-fuse (exfatprogs makes the image) and a passthrough and a medium
# whose power can be cut, written with python3-fusepy; fuse3 brings
# fusermount; strace records the program's system calls. The sshfs tests run
# an sshd of their own (openssh-server, which brings sftp-server) on loopback.
# The window tests set DejaVu Sans as the desktop's font (fonts-dejavu-core).
# The translation tests run the program and the window in German, Polish and
# the pseudo-language, which gettext only uses under a locale the system has:
# locales-all has every locale compiled, where locale-gen would have to edit
# the machine's /etc/locale.gen and compile some at each install.
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev python3 python3-icu
               exfat-fuse exfatprogs python3-fusepy fuse3 strace openssh-server sshfs
               fonts-dejavu-core locales-all)

# The end-to-end tests: a private X server, synthetic input, screenshots; the
# packaging test checks the package and its files with the Debian tools.
E2E_PACKAGES=(xvfb xdotool imagemagick lintian appstream desktop-file-utils zsh fish)

# The fuzz targets and the ThreadSanitizer suite (scripts/test): clang with
# libFuzzer and the sanitizers' runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# The Windows build: MinGW-w64 (posix threads) to cross-build, wine64 to run
# its tests, GoogleTest's sources to build it for Windows, and a font for the
# offscreen platform of the window's tests (Windows' has no fontconfig). The
# window's start and its Apply and Rollback under Wine run on a private X
# server, driven with synthetic input, the latter from Python.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine64 googletest fonts-dejavu-core
                  xvfb xdotool python3)

# Qt for Windows, cross-built from Debian's qt6-base source package
# (scripts/build-qt-mingw): the host's moc, uic and rcc, dpkg-source to unpack
# the package with Debian's patches, MinGW-w64's compilers and zlib.
QT_MINGW_PACKAGES=(qt6-base-dev-tools dpkg-dev cmake ninja-build
                   g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64)
