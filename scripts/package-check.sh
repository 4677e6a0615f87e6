#!/usr/bin/env bash
# Builds the Debian package from the regular build (build/, optimised, stripped when packed: the
# build the test suite then reuses instead of compiling everything again), installs it with its dependencies,
# checks what it put where, starts the installed demo program headless, waits for its main
# window and closes that window as a user would. Removes the package again at the end.
# Prints a few lines; on the first failure it says what failed and exits non-zero.
set -euo pipefail
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
readonly self
cd "$(dirname "$self")/.."

readonly build=build
readonly package=tq3620-eval
readonly title="TQ3620 Evaluation GUI 1.1"
readonly window_timeout=30
readonly exit_timeout=15
readonly installed_files=(
  /usr/bin/tq3620-capture
  /usr/bin/tq3620-eval
  /usr/bin/tq3620-eval-demo
  /usr/lib/udev/rules.d/70-tq3620-eval.rules
  /usr/share/applications/tq3620-eval.desktop
  /usr/share/applications/tq3620-eval-demo.desktop
  /usr/share/icons/hicolor/scalable/apps/tq3620-eval.svg
  /usr/share/man/man1/tq3620-capture.1.gz
  /usr/share/metainfo/com.example.Tq3620Eval.metainfo.xml
  /usr/lib/python3/dist-packages/tq3620/__init__.py
  /usr/lib/python3/dist-packages/tq3620/__init__.pyi
  /usr/lib/python3/dist-packages/tq3620/_tables.py
  /usr/lib/python3/dist-packages/tq3620/py.typed
)

say() { echo "package-check: $*"; }
fail() {
  echo "package-check: FAILED: $*" >&2
  exit 1
}
# Runs a command with its output in a log file; on failure shows the end of the log.
logged() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    fail "$* (log: $log)"
  fi
}

# The part that runs inside the X server of xvfb-run: start the installed demo program, wait for
# its main window, send the window a close request and expect the program to end by itself with
# status 0. Everything the program prints goes to the log given.
run_demo() {
  local close_window=$1 log=$2 pid wid="" status deadline
  /usr/bin/tq3620-eval-demo >"$log" 2>&1 &
  pid=$!
  deadline=$((SECONDS + window_timeout))
  while [ -z "$wid" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" && status=0 || status=$?
      tail -n 20 "$log" >&2
      fail "tq3620-eval-demo ended with status $status before showing \"$title\""
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      kill -TERM "$pid" 2>/dev/null || true
      fail "no window \"$title\" within ${window_timeout} s"
    fi
    sleep 0.2
    wid=$(xdotool search --onlyvisible --name "^${title//./\\.}\$" 2>/dev/null | head -n 1) || true
  done
  say "main window \"$title\" is shown"

  if ! "$close_window" "$wid"; then
    kill -TERM "$pid" 2>/dev/null || true
    fail "could not send the close request to \"$title\"; ended the program with SIGTERM"
  fi
  deadline=$((SECONDS + exit_timeout))
  while kill -0 "$pid" 2>/dev/null; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      kill -TERM "$pid" 2>/dev/null || true
      fail "tq3620-eval-demo still runs ${exit_timeout} s after its main window was asked to close; ended it with SIGTERM"
    fi
    sleep 0.2
  done
  wait "$pid" && status=0 || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 20 "$log" >&2
    fail "tq3620-eval-demo ended with status $status after the close request (log: $log)"
  fi
  say "closing the main window ended the program (status 0)"
}

if [ "${1:-}" = "--run-demo" ]; then
  run_demo "$2" "$3"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive

./scripts/install-deps.sh

mkdir -p "$build"
logs=$PWD/$build/package-check
mkdir -p "$logs"
rm -f "$build"/"$package"_*.deb

say "building the regular configuration and the Debian package"
logged "$logs/configure.log" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
logged "$logs/build.log" cmake --build "$build"
logged "$logs/close-window-build.log" cmake --build "$build" --target x11-close-window
(cd "$build" && logged "$logs/cpack.log" cpack -G DEB)

debs=("$build"/"$package"_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no $package .deb (log: $logs/cpack.log)"
deb=$PWD/${debs[0]}
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libwx* && "$depends" == *libhidapi* ]] ||
  fail "the package's Depends lack wxWidgets or hidapi (dependencies not computed?): $depends"
[[ "$depends" == *python3-numpy* && "$depends" == *python3-pandas* ]] ||
  fail "the package's Depends lack what the Python module needs: $depends"

# Exactly the expected files, so nothing else of the build (tests, benchmarks, helpers) slips in.
# The Python module's compiled part is named after the interpreter's ABI.
module=$(/usr/bin/python3 -c 'import sysconfig; print("/usr/lib/python3/dist-packages/tq3620/_tq3620" + sysconfig.get_config_var("EXT_SUFFIX"))')
expected=$(printf '%s\n' "${installed_files[@]}" "$module" | sort)
packaged=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|' | sort)
[ "$packaged" = "$expected" ] ||
  fail "the package holds other files than expected:"$'\n'"$(diff <(echo "$expected") <(echo "$packaged") || true)"
say "built $(basename "$deb"), $(wc -l <<<"$packaged") files"

# Installed with apt so that the computed dependencies are resolved; a stale package index is
# refreshed once. --reinstall replaces an installed package of the same version.
if ! $SUDO apt-get install -y -q --reinstall "$deb" >"$logs/install.log" 2>&1; then
  logged "$logs/apt-update.log" $SUDO apt-get update -q
  logged "$logs/install.log" $SUDO apt-get install -y -q --reinstall "$deb"
fi
dpkg-query -W -f='${Status}' "$package" | grep -q "install ok installed" ||
  fail "$package is not installed after apt-get install (log: $logs/install.log)"
listed=$(dpkg -L "$package")
for f in "${installed_files[@]}"; do
  grep -qx "$f" <<<"$listed" || fail "dpkg -L $package does not list $f"
  [ -e "$f" ] || fail "$f is listed but missing on disk"
done
logged "$logs/desktop-file-validate.log" desktop-file-validate \
  /usr/share/applications/tq3620-eval.desktop /usr/share/applications/tq3620-eval-demo.desktop
logged "$logs/appstream-validate.log" appstreamcli validate --no-net \
  /usr/share/metainfo/com.example.Tq3620Eval.metainfo.xml
say "installed; programs, udev rule, desktop entries, icon and metainfo in place and valid"

# The command-line program: its manual page reads, and it captures from the simulated board.
logged "$logs/capture-manual.log" man -l /usr/share/man/man1/tq3620-capture.1.gz
zcat /usr/share/man/man1/tq3620-capture.1.gz | grep -q "USB id 1a7e:3620, version 1)" ||
  fail "the manual page of tq3620-capture does not name the board's USB id"
logged "$logs/capture.log" /usr/bin/tq3620-capture --simulate --frames 5 -o "$logs/capture.csv"
[ "$(grep -c '^[0-9]' "$logs/capture.csv")" -eq 5 ] || fail "tq3620-capture did not write 5 frames (see $logs/capture.csv)"
say "tq3620-capture captured 5 frames from the simulated board; its manual page reads"

# The Python module, as Debian's python3 finds it, from a folder that holds no copy of it.
version=$(cd / && env -u PYTHONPATH /usr/bin/python3 -c "import tq3620; print(tq3620.__version__)" 2>"$logs/python.log") ||
  fail "python3 cannot import tq3620 (log: $logs/python.log)"
[ "$version" = "$(dpkg-deb -f "$deb" Version)" ] || fail "tq3620.__version__ is $version, not the package's version"
(cd / && env -u PYTHONPATH /usr/bin/python3 -c "
import tq3620
with tq3620.open(simulated=True, paced=False) as board:
    assert len(board.frames(5)) == 5
") >"$logs/python-frames.log" 2>&1 || fail "the installed tq3620 module did not measure 5 frames (log: $logs/python-frames.log)"
say "python3 imports tq3620 $version and measures with it"

xvfb-run -a -s "-screen 0 1600x1200x24" \
  "$self" --run-demo "$PWD/$build/packaging/x11-close-window" "$logs/demo.log" ||
  fail "the installed tq3620-eval-demo did not pass its start and close check under Xvfb"

logged "$logs/purge.log" $SUDO apt-get purge -y -q "$package"
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
  fail "$package is still installed after apt-get purge"
fi
say "removed $package again; all package checks passed"
