#!/usr/bin/env bash
# Installs Glyphwash the two ways a user would -- the Debian package (unpacked
# into a scratch root, and installed there with dpkg where we may) and
# cmake --install into a temporary prefix -- checks the installed layout, and
# starts the installed program offscreen through its bin/ link to prove that it
# runs and reads the table beside its real executable.
# Usage: package_test.sh <build folder> <source folder> <cmake> <cpack>
# Exits 77 (skipped) when the Debian tools are not there.
set -euo pipefail
build=$1 source=$2 cmake=$3 cpack=$4

for tool in dpkg dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
cleanup() {
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
check() {  # description, command...
  local what=$1; shift
  "$@" || fail "$what"
}

# A relative symbolic link whose target, resolved, is the expected path.
check_link() {  # link, expected resolved path
  if [ ! -L "$1" ]; then fail "$1 is not a symbolic link"; return; fi
  case $(readlink "$1") in /*) fail "$1 links to an absolute path: $(readlink "$1")" ;; esac
  [ "$(readlink -f "$1")" = "$(readlink -f "$2")" ] || fail "$1 resolves to $(readlink -f "$1"), not $2"
}

# Starts the program through `link`, offscreen, with a home whose desktop holds
# a name to wash, and watches the table file (inotify, set up before the start)
# for the program to open it: proof that the program found exactly this table
# file. (A FIFO in its place, which would show it as well, is refused by the
# program.) The program has no command line and runs until closed: still
# running when its timeout ends is success.
start_and_watch_table() {  # link, table file, label
  local link=$1 table=$2 label=$3
  local run="$work/run-$label"
  mkdir -p "$run/home/Desktop" "$run/config" "$run/data" "$run/runtime"
  chmod 700 "$run/runtime"
  touch "$run/home/Desktop/café.txt"

  local result
  result=$(env QT_QPA_PLATFORM=offscreen HOME="$run/home" XDG_CONFIG_HOME="$run/config" \
      LOCALAPPDATA="$run/data" XDG_RUNTIME_DIR="$run/runtime" \
      python3 - "$table" "$run/output" timeout 6 "$link" <<'PY'
import ctypes, os, select, subprocess, sys
table, output, *command = sys.argv[1:]
libc = ctypes.CDLL(None, use_errno=True)
IN_OPEN = 0x20
watch = libc.inotify_init1(os.O_CLOEXEC)
if watch < 0 or libc.inotify_add_watch(watch, os.fsencode(table), IN_OPEN) < 0:
    print("nowatch -1")
    sys.exit(0)
with open(output, "wb") as out:
    program = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT)
    opened = bool(select.select([watch], [], [], 5)[0])
    print("opened" if opened else "unopened", program.wait())
PY
  )
  local opened=${result% *} status=${result##* }
  [ "$opened" != nowatch ] || { echo "SKIP: inotify is not available"; exit 77; }
  [ "$opened" = opened ] || fail "$label: the program started by $link did not open its table $table"
  if [ "$status" -ne 124 ]; then
    fail "$label: the program ended with status $status instead of running until closed"
    sed 's/^/  | /' "$run/output"
  fi
  [ -d "$run/data/glyphwash" ] || fail "$label: the program did not create its data folder"
}

check_desktop_entry() {  # share folder, bin folder
  local entry="$1/applications/glyphwash.desktop"
  check "desktop-file-validate accepts $entry" desktop-file-validate "$entry"
  local exec icon
  exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -L "$2/$exec" ] || fail "the desktop entry runs '$exec', which is not in $2"
  local svg="$1/icons/hicolor/scalable/apps/$icon.svg"
  check "the desktop entry's icon $svg is well-formed SVG" python3 -c '
import sys, xml.etree.ElementTree as tree
root = tree.parse(sys.argv[1]).getroot()
sys.exit(root.tag != "{http://www.w3.org/2000/svg}svg")' "$svg"
}

echo "== Debian package"
if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack could not build the package"
  exit 1
fi
debs=("$work"/package/*.deb)
[ ${#debs[@]} -eq 1 ] || { fail "cpack made ${#debs[@]} packages: ${debs[*]}"; exit 1; }
deb=${debs[0]}

depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins libicu72 libstdc++6 libc6; do
  [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] \
    || fail "the package does not depend on $package (Depends: $depends)"
done
[ "$(dpkg-deb -I "$deb" conffiles)" = "/etc/glyphwash/glyphwash.ini" ] \
  || fail "the table is not the package's only conffile"

root="$work/root"
dpkg -x "$deb" "$root"
check_link "$root/usr/bin/glyphwash" "$root/usr/lib/glyphwash/glyphwash"
if [ ! -f "$root/usr/lib/glyphwash/glyphwash" ] || [ ! -x "$root/usr/lib/glyphwash/glyphwash" ]; then
  fail "the package has no program in /usr/lib/glyphwash"
fi
check_link "$root/usr/lib/glyphwash/glyphwash.ini" "$root/etc/glyphwash/glyphwash.ini"
check "the package's table is the default table" \
  cmp -s "$source/data/glyphwash.ini" "$root/etc/glyphwash/glyphwash.ini"
check_desktop_entry "$root/usr/share" "$root/usr/bin"
start_and_watch_table "$root/usr/bin/glyphwash" "$root/etc/glyphwash/glyphwash.ini" deb

# dpkg itself keeps an edited table when the package is installed again
# (into a root of our own, with an empty package database).
admin="$work/dpkg-root/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates"
touch "$admin/status"
install_deb() {
  dpkg --root="$work/dpkg-root" --force-not-root --force-depends --log=/dev/null -i "$deb" \
    </dev/null >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg could not install the package"; }
}
install_deb
echo "my=line" >>"$work/dpkg-root/etc/glyphwash/glyphwash.ini"
install_deb
[ "$(tail -n 1 "$work/dpkg-root/etc/glyphwash/glyphwash.ini")" = "my=line" ] \
  || fail "installing the package again replaced the user's table"

echo "== cmake --install"
prefix="$work/prefix"
install_project() {
  "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 \
    || { cat "$work/install.log"; fail "cmake --install failed"; exit 1; }
}
install_project
check_link "$prefix/bin/glyphwash" "$prefix/lib/glyphwash/glyphwash"
if [ ! -f "$prefix/lib/glyphwash/glyphwash.ini" ] || [ -L "$prefix/lib/glyphwash/glyphwash.ini" ]; then
  fail "cmake --install put no table file beside the program"
fi
check "the installed table is the default table" \
  cmp -s "$source/data/glyphwash.ini" "$prefix/lib/glyphwash/glyphwash.ini"
check "the default table is kept for reference" \
  cmp -s "$source/data/glyphwash.ini" "$prefix/share/glyphwash/glyphwash.ini"
check_desktop_entry "$prefix/share" "$prefix/bin"

echo "my=line" >>"$prefix/lib/glyphwash/glyphwash.ini"
install_project
[ "$(tail -n 1 "$prefix/lib/glyphwash/glyphwash.ini")" = "my=line" ] \
  || fail "installing again replaced the user's table"
start_and_watch_table "$prefix/bin/glyphwash" "$prefix/lib/glyphwash/glyphwash.ini" install

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all packaging checks passed"
