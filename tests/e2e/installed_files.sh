#!/usr/bin/env bash
# Checks an installed prefix: the desktop entry and AppStream metadata pass their validators,
# the entry starts the installed program, the icon is there, and no installed binary looks for
# libraries in the build tree.
# Usage: installed_files.sh PREFIX BUILD_DIR
set -euo pipefail
prefix=$1 build_dir=$2
app_id=org.gradeloom.Gradeloom
fail() { echo "FAILED: $*"; exit 1; }

desktop-file-validate "$prefix/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml"
grep -qx "Exec=$prefix/bin/gradeloom" "$prefix/share/applications/$app_id.desktop" ||
  fail "the desktop entry does not start $prefix/bin/gradeloom"
[ -s "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg" ] || fail "no scalable icon"
[ -x "$prefix/bin/gradeloom" ] || fail "no $prefix/bin/gradeloom"

# --help and --version answer on the terminal: no display and no session bus are reachable
# here, so a window or a D-Bus name would make them fail.
offline() { env -u DISPLAY -u WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent "$@"; }
version=$(offline "$prefix/bin/gradeloom" --version) || fail "--version exited with $?"
[[ $version =~ ^gradeloom\ [0-9]+\.[0-9]+ ]] || fail "--version said: $version"
help=$(offline "$prefix/bin/gradeloom" --help) || fail "--help exited with $?"
grep -q -- "--version" <<<"$help" || fail "--help said: $help"
if offline "$prefix/bin/gradeloom" >/dev/null 2>&1; then fail "started without a display"; fi

for binary in "$prefix"/lib/gradeloom/gradeloom "$prefix"/lib/gradeloom/lib/*.so; do
  if readelf -d "$binary" | grep -E 'R(UN)?PATH' | grep -qF "$build_dir"; then
    fail "$binary looks for libraries in the build tree"
  fi
  if ldd "$binary" | grep -q "not found"; then fail "$binary: $(ldd "$binary" | grep 'not found')"; fi
  if ldd "$binary" | grep -F "$build_dir" | grep -qvF "$prefix"; then
    fail "$binary loads a library from the build tree"
  fi
done
echo "1 passed, 0 failed"
