#!/usr/bin/env bash
# Installs Glyphwash the two ways a user would -- the Debian package (unpacked
# into a scratch root, and installed there with dpkg where we may) and
# cmake --install into a temporary prefix -- checks the installed layout, and
# starts the installed program offscreen through its bin/ link to prove that it
# runs and reads the table beside its real executable. The package must pass
# lintian and the AppStream validator without an error or a warning.
# Usage: package_test.sh <build folder> <source folder> <cmake> <cpack>
# Exits 77 (skipped) when dpkg is not there; lintian and appstreamcli are
# required (scripts/deps.sh installs them).
set -euo pipefail
build=$1 source=$2 cmake=$3 cpack=$4

for tool in dpkg dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
for tool in lintian appstreamcli dpkg-parsechangelog zsh fish; do
  command -v "$tool" >/dev/null \
    || { echo "FAIL: $tool is not installed (scripts/deps.sh installs it)"; exit 1; }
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

# An absolute symbolic link in an unpacked root, whose target exists in that root.
check_absolute_link() {  # link, root, expected target
  if [ ! -L "$1" ]; then fail "$1 is not a symbolic link"; return; fi
  [ "$(readlink "$1")" = "$3" ] || fail "$1 links to $(readlink "$1"), not $3"
  [ -f "$2$3" ] || fail "$1 links to $3, which the package does not hold"
}

# Starts the program through `link`, offscreen, with a home whose desktop holds
# a name to wash, and watches the table file (inotify, set up before the start)
# for the program to open it: proof that the program found exactly this table
# file. (A FIFO in its place, which would show it as well, is refused by the
# program.) Started without arguments, the program opens its window and runs
# until closed: still running when its timeout ends is success. Any further
# arguments are a command that runs it (for the package: with its /etc).
start_and_watch_table() {  # link, table file, label, [launcher...]
  local link=$1 table=$2 label=$3
  shift 3
  local run="$work/run-$label"
  mkdir -p "$run/home/Desktop" "$run/config" "$run/data" "$run/runtime"
  chmod 700 "$run/runtime"
  touch "$run/home/Desktop/café.txt"

  local result
  result=$("$@" env QT_QPA_PLATFORM=offscreen HOME="$run/home" XDG_CONFIG_HOME="$run/config" \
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
  # File managers offer it under "Open With" for a folder, and pass the folder.
  grep -qx "Exec=$exec %f" "$entry" || fail "the desktop entry does not pass the folder: Exec=$exec %f"
  grep -qx 'MimeType=\(.*;\)\?inode/directory;.*' "$entry" \
    || fail "the desktop entry does not open folders: no inode/directory in MimeType"
  local svg="$1/icons/hicolor/scalable/apps/$icon.svg"
  check "the desktop entry's icon $svg is well-formed SVG" python3 -c '
import sys, xml.etree.ElementTree as tree
root = tree.parse(sys.argv[1]).getroot()
sys.exit(root.tag != "{http://www.w3.org/2000/svg}svg")' "$svg"
}

# The package's table link is absolute (/etc/glyphwash/glyphwash.ini), so the
# unpacked program can only reach the package's table with the package's /etc
# laid over the machine's: in a private mount namespace (root only), which
# the machine never sees.
with_package_etc() {  # root, command...
  local root=$1
  shift
  unshare --mount --propagation private sh -c \
    'mount -t overlay overlay -o "lowerdir=$1/etc:/etc" /etc && shift && exec "$@"' \
    sh "$root" "$@"
}

# Tags lintian must not fail on, each with its reason (none so far).
lintian_suppressed="$source/tests/packaging/lintian-suppressed-tags"

# The software-centre metadata: valid (without the network: the screenshot's
# address cannot be fetched here), and the desktop entry it launches is there.
check_metainfo() {  # share folder, root it is under
  local metainfo="$1/metainfo/org.example.glyphwash.metainfo.xml"
  [ -f "$metainfo" ] || { fail "no AppStream metainfo at $metainfo"; return; }
  appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 \
    || { sed 's/^/  | /' "$work/appstream.log"; fail "appstreamcli validate rejects $metainfo"; }
  appstreamcli validate-tree --no-net "$2" >"$work/appstream.log" 2>&1 \
    || { sed 's/^/  | /' "$work/appstream.log"; fail "appstreamcli validate-tree rejects $2"; }
}

# The metainfo's pictures are the repository's own files (its raw files serve
# them), so each must be there, and be a PNG.
check_screenshots() {  # metainfo
  local url file count=0
  for url in $(sed -n 's|.*<image>\(.*\)</image>.*|\1|p' "$1"); do
    count=$((count + 1))
    file=${url#*/raw/branch/main/}
    if [ "$file" = "$url" ] || [ ! -f "$source/$file" ]; then
      fail "the metainfo shows $url, which is no file of the repository"
    elif [ "$(head -c 8 "$source/$file" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
      fail "the metainfo's picture $file is no PNG"
    fi
  done
  [ "$count" -gt 0 ] || fail "the metainfo shows no picture"
}

# The manual page has its sections and documents every command and option.
# The installed program finds its catalogues (share/locale) from its own
# folder: --help in German. The locale must exist for gettext to choose it.
check_translation() {  # program, share folder
  [ -f "$2/locale/de/LC_MESSAGES/glyphwash.mo" ] || { fail "no German catalogue in $2/locale"; return; }
  # Read whole first: grep -q would end the pipe early (pipefail).
  local locales
  locales=$(locale -a 2>/dev/null)
  if ! grep -qi '^de_DE\.utf-\?8$' <<<"$locales"; then
    echo "SKIP (the installed program in German): the locale de_DE.UTF-8 is missing (locales-all)"
    return
  fi
  local help
  help=$(LANGUAGE= LC_ALL=de_DE.UTF-8 "$1" --help 2>&1)
  grep -q '^Aufruf: glyphwash list' <<<"$help" || fail "$1 --help is not German under de_DE.UTF-8"
}

check_manual_page() {  # share folder
  local page="$1/man/man1/glyphwash.1.gz"
  [ -f "$page" ] || { fail "no manual page at $page"; return; }
  local text
  text=$(MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)
  for word in SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES \
              "glyphwash list" "glyphwash apply" "glyphwash rollback" "glyphwash log" \
              --recursive --all --version XDG_CONFIG_HOME glyphwash.log hkcu.reg \
              "glyphwash [FOLDER]" ./list; do
    [[ $text == *"$word"* ]] || fail "the manual page lacks \"$word\""
  done
  [[ $text != *"Files:"* ]] || fail "the manual page holds the build's own paths from --help"
}

# The README's own install lines, as a user types them, on this build: its
# build line must make everything that cmake --install and cpack take (the
# manual page and the changelog are made by targets of their own). The
# configure line runs in a scratch folder of its own, so that this build
# keeps its settings.
echo "== the README's install lines"
readme_lines=$(sed -n '/^## Installing/,/^## [^I]/p' "$source/README.md" \
  | grep -E '^    (sudo )?cmake |^    \(cd build/release && cpack' || true)
[ -n "$readme_lines" ] || fail "the README's Installing section has no cmake lines"
while IFS= read -r line; do
  line=${line#    }
  case $line in
    "cmake -S . -B build/release "*)
      (cd "$source" && "$cmake" -S . -B "$work/configured" ${line#cmake -S . -B build/release } \
         >"$work/configure.log" 2>&1) \
        || { cat "$work/configure.log"; fail "the README's configure line failed: $line"; } ;;
    "cmake --build build/release"*)
      rm -f "$build/packaging/glyphwash.1.gz" "$build/packaging/changelog.gz"
      "$cmake" --build "$build" ${line#cmake --build build/release} >"$work/build.log" 2>&1 \
        || { cat "$work/build.log"; fail "the README's build line failed: $line"; }
      for made in packaging/glyphwash.1.gz packaging/changelog.gz; do
        [ -f "$build/$made" ] || fail "the README's build line ($line) does not make $made"
      done ;;
    "sudo cmake --install build/release"*)
      DESTDIR="$work/readme-root" "$cmake" --install "$build" >"$work/readme-install.log" 2>&1 \
        || { cat "$work/readme-install.log"; fail "the README's install line failed: $line"; } ;;
    "(cd build/release && cpack -G DEB)")
      (cd "$build" && "$cpack" -G DEB -B "$work/readme-package" >"$work/readme-cpack.log" 2>&1) \
        || { cat "$work/readme-cpack.log"; fail "the README's package line failed: $line"; } ;;
    *) fail "a README install line this test does not know: $line" ;;
  esac
done <<<"$readme_lines"

# The completion files where bash, zsh and fish look for them, and the bash
# one, sourced, completes the commands, an option and a code page.
check_completion() {  # share folder
  local share=$1
  for file in bash-completion/completions/glyphwash zsh/vendor-completions/_glyphwash \
              fish/vendor_completions.d/glyphwash.fish; do
    [ -f "$share/$file" ] || fail "no completion file $file in $share"
  done
  [ -f "$share/bash-completion/completions/glyphwash" ] || return 0
  local words
  # In a folder of no such names: the completion offers folders too.
  words=$(cd "$work" && bash -c 'source "$1"
    complete_line() { COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _glyphwash; echo "${COMPREPLY[*]}"; }
    complete_line glyphwash ap
    complete_line glyphwash list --fr
    complete_line glyphwash apply --from-encoding KOI' _ "$share/bash-completion/completions/glyphwash")
  [ "$words" = $'apply\n--from-encoding\nKOI8-R KOI8-U' ] \
    || fail "the bash completion completes \"ap\", \"--fr\" and \"KOI\" as: $words"
  zsh -n "$share/zsh/vendor-completions/_glyphwash" || fail "the zsh completion does not parse"
  words=$(cd "$work" && fish -c 'source $argv[1]; complete -C "glyphwash app"; complete -C "glyphwash list --from-encoding KOI"' \
            "$share/fish/vendor_completions.d/glyphwash.fish" | cut -f1)
  [ "$words" = $'apply\nKOI8-R\nKOI8-U' ] \
    || fail "the fish completion completes \"app\" and \"KOI\" as: $words"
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
[[ "$(dpkg-deb -f "$deb" Recommends)" == *qt6-translations-l10n* ]] \
  || fail "the package does not recommend qt6-translations-l10n (Qt's own texts in the user's language)"
[ "$(dpkg-deb -I "$deb" conffiles)" = "/etc/glyphwash/glyphwash.ini" ] \
  || fail "the table is not the package's only conffile"

root="$work/root"
dpkg -x "$deb" "$root"
check_link "$root/usr/bin/glyphwash" "$root/usr/lib/glyphwash/glyphwash"
if [ ! -f "$root/usr/lib/glyphwash/glyphwash" ] || [ ! -x "$root/usr/lib/glyphwash/glyphwash" ]; then
  fail "the package has no program in /usr/lib/glyphwash"
fi
[ -f "$root/usr/lib/glyphwash/window/glyphwash-window.so" ] \
  || fail "the package has no window module beside the program"
check_absolute_link "$root/usr/lib/glyphwash/glyphwash.ini" "$root" /etc/glyphwash/glyphwash.ini
check "the package's table is the default table" \
  cmp -s "$source/data/glyphwash.ini" "$root/etc/glyphwash/glyphwash.ini"
check "the package ships the default table for reference" \
  cmp -s "$source/data/glyphwash.ini" "$root/usr/share/glyphwash/glyphwash.ini"
check "the package ships the ASCII table" \
  cmp -s "$source/data/glyphwash-ascii.ini" "$root/usr/share/glyphwash/glyphwash-ascii.ini"
check_desktop_entry "$root/usr/share" "$root/usr/bin"
check_completion "$root/usr/share"
check_metainfo "$root/usr/share" "$root"
check_screenshots "$root/usr/share/metainfo/org.example.glyphwash.metainfo.xml"
check_manual_page "$root/usr/share"
check_translation "$root/usr/lib/glyphwash/glyphwash" "$root/usr/share"
if [ "$(id -u)" -eq 0 ]; then
  start_and_watch_table "$root/usr/bin/glyphwash" "$root/etc/glyphwash/glyphwash.ini" deb \
    with_package_etc "$root"
else
  echo "SKIP (the unpacked package's start): overlaying /etc in a private mount namespace needs root"
fi

echo "-- lintian"
lintian_options=(--fail-on error,warning)
if grep -q '^[a-z]' "$lintian_suppressed"; then
  lintian_options+=(--suppress-tags-from-file "$lintian_suppressed")
fi
lintian "${lintian_options[@]}" "$deb" >"$work/lintian.log" 2>&1 || fail "lintian reports errors or warnings"
sed '/running with root privileges/d; s/^/  | /' "$work/lintian.log"

# The copyright file carries the About menu's notice; the changelog's latest
# entry and the metainfo's latest release are the package's version.
doc="$root/usr/share/doc/glyphwash"
notice=$(python3 -c '
import re, sys
source = open(sys.argv[1], encoding="utf-8").read()
match = re.search(r"\"mnCopyright\",\s*(?:QStringLiteral|QTr)\(\"([^\"]*)\"\)", source)
print(match.group(1).encode().decode("unicode_escape") if match else "")' "$source/app/MainWindow.cpp")
[ -n "$notice" ] || fail "the About menu's notice was not found in app/MainWindow.cpp"
grep -qF " $notice" "$doc/copyright" || fail "the copyright file does not hold the About notice \"$notice\""
version=$(dpkg-deb -f "$deb" Version)
changelog_version=$(gzip -dc "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version)
[ "$changelog_version" = "$version" ] \
  || fail "the changelog's latest entry is $changelog_version, the package $version"
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' \
  "$root/usr/share/metainfo/org.example.glyphwash.metainfo.xml" | head -n 1)
[ "$release" = "$version" ] || fail "the metainfo's latest release is $release, the package $version"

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
check "the ASCII table is installed beside it" \
  cmp -s "$source/data/glyphwash-ascii.ini" "$prefix/share/glyphwash/glyphwash-ascii.ini"
check_desktop_entry "$prefix/share" "$prefix/bin"
check_completion "$prefix/share"
check_manual_page "$prefix/share"
check_translation "$prefix/bin/glyphwash" "$prefix/share"
for file in metainfo/org.example.glyphwash.metainfo.xml doc/glyphwash/copyright doc/glyphwash/changelog.gz; do
  [ -f "$prefix/share/$file" ] || fail "cmake --install put no $file in share/"
done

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
