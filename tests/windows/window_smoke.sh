#!/usr/bin/env bash
# The window under Wine: glyphwash.exe started, its window shown through Qt's
# Windows platform and Wine's X11 driver on a private Xvfb, then closed as a
# user closes it (WM_CLOSE), and the program ends with status 0.
# It starts on a folder given as Z:\...: the tree must find it from its
# drive, and the folder it saves at the close (the layout store's "Path")
# must be that one, not the desktop a refused folder leaves selected.
# On a screen smaller than the designed window (SCREEN, 1600x1000 unless
# given), the window and its frame must lie wholly on it.
# Usage: window_smoke.sh WINE64 GLYPHWASH_EXE WINEPREFIX [SCREEN]
set -euo pipefail
wine64=$1
exe=$2
screen=${4:-1600x1000}
# A prefix of its own: the prefix the other tests share was started without
# a display, and Wine's desktop process, once started so, shows no window.
export WINEPREFIX=$3
wineserver=$(dirname "$wine64")/wineserver
# Each wait only bounds a hang; the states are waited for, never a time.
safety_net=${GLYPHWASH_E2E_TIMEOUT:-60}

if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  echo "skipped: the window needs Xvfb and xdotool (apt-get install xvfb xdotool)"
  exit 77
fi
if [ -z "${GLYPHWASH_SMOKE_DISPLAY:-}" ]; then
  exec env GLYPHWASH_SMOKE_DISPLAY=1 xvfb-run -a -s "-screen 0 ${screen}x24" "$0" "$@"
fi

work=$(mktemp -d)
finish() {
  "$wine64" taskkill /f /im glyphwash.exe >/dev/null 2>&1 || true
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap finish EXIT
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
[ -f "$WINEPREFIX/system.reg" ] || "$wine64" wineboot -i >/dev/null 2>&1 || true

mkdir "$work/bin" "$work/appdata" "$work/Folder"
cp "$exe" "$(dirname "$exe")/glyphwash.ini" "$work/bin/"
# Wine sets LOCALAPPDATA from its own profile, so it is set inside the
# Windows process tree (as tests/windows/cli_round_trip.sh does).
(cd "$work" && exec "$wine64" cmd /c "set LOCALAPPDATA=$(windows_path "$work/appdata")&& \
$(windows_path "$work/bin/glyphwash.exe") $(windows_path "$work/Folder")") >"$work/out.txt" 2>&1 &
program=$!

# xdotool gives up with an X error (BadWindow) when one of Wine's short-lived
# windows goes while it walks the tree: it then looks again.
if ! timeout "$safety_net" bash -c \
     "until xdotool search --sync --onlyvisible --name '^Glyphwash\$' >/dev/null 2>&1; do :; done"; then
  echo "the window was not shown"
  cat "$work/out.txt"
  exit 1
fi
echo "the window is shown"
# Wine draws no frame without a window manager, but places the window below
# where the frame's title bar would be: the window's own area shows whether
# the frame was kept on the screen.
eval "$(xdotool search --onlyvisible --name '^Glyphwash$' getwindowgeometry --shell | head -n 5)"
if ((X < 0 || Y < 0 || X + WIDTH > ${screen%x*} || Y + HEIGHT > ${screen#*x})); then
  echo "the window at ${X},${Y} sized ${WIDTH}x${HEIGHT} leaves the ${screen} screen"
  exit 1
fi
echo "the window lies on the ${screen} screen at ${X},${Y} sized ${WIDTH}x${HEIGHT}"
# Without /f, taskkill sends WM_CLOSE, as the window's close button does.
"$wine64" taskkill /im glyphwash.exe >/dev/null 2>&1
status=0
wait "$program" || status=$?
cat "$work/out.txt"
[ "$status" -eq 0 ] || { echo "the program ended with status $status"; exit 1; }
echo "closed; the program ended with status 0"
saved=$("$wine64" reg query 'HKCU\Software' /s 2>/dev/null | tr -d '\r' | grep -E '^ +Path +REG_SZ' || true)
if ! grep -qiF "$(windows_path "$work/Folder")" <<<"$saved"; then
  echo "the tree did not open the folder it was given; the saved folders:"
  echo "$saved"
  exit 1
fi
echo "the folder given was the tree's selection"
