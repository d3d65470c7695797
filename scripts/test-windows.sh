#!/usr/bin/env bash
# The Windows program, from the same tree, with the Qt for Windows that scripts/build-qt-windows.sh
# makes (or finds in its cache); every warning is an error. scripts/test.sh runs each step as a
# stage of its own; without a step, all of them run in turn. Run as root.
#   test-windows.sh qt i686|x86_64         the Qt for Windows, built or taken from its cache
#                                          (exit 3: Debian's source package cannot be had here)
#   test-windows.sh build win32|win64      the program, bench and test programs of a preset
#   test-windows.sh installer win32|win64  build-mingw32/Tessaro-<version>-win32.exe, and
#                                          build-mingw64/Tessaro-<version>-win64.exe
#   test-windows.sh tests                  the 64-bit build's tests under Wine
# This machine's kernel runs 64-bit user code only, so no 32-bit program can start here: the
# 32-bit program is built and packaged, the 64-bit one stands in for it under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# The preset's Qt, from the cache only: a step never builds Qt as a side effect (a Qt being built
# beside it must not be started a second time).
use_qt() {
  case "$1" in
    win32) TESSARO_QT_WINDOWS=$("$root/scripts/build-qt-windows.sh" i686 --cached | tail -1) ;;
    win64) TESSARO_QT_WINDOWS64=$("$root/scripts/build-qt-windows.sh" x86_64 --cached | tail -1) ;;
    *) echo "no preset $1" >&2; exit 2 ;;
  esac
  export TESSARO_QT_WINDOWS TESSARO_QT_WINDOWS64
}
build_folder() {
  case "$1" in win32) echo build-mingw32 ;; win64) echo build-mingw64 ;; *) echo "no preset $1" >&2; exit 2 ;; esac
}

# The Wine tests run on a virtual X server of their own, whatever display the caller has or lacks:
# Wine's windows need one, and the caller's desktop must neither see nor disturb them. The prefix's
# Wine processes end with their server, and then the X server, whatever happens.
run_tests() {
  source "$root/tests/xserver.sh"
  # Global: the trap below runs after this function has returned.
  xvfb_log=$(mktemp)
  finish() {
    WINEPREFIX="$root/build-mingw64/tests/wine-prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
    stop_xserver
    rm -f "$xvfb_log"
  }
  trap finish EXIT
  start_xvfb "$xvfb_log" || { cat "$xvfb_log" >&2; echo "Xvfb did not start" >&2; return 1; }
  # A test's own timeout is set with it; this one is for any test that has none.
  ctest --preset win64 -j "$(nproc)" --timeout 120
}

step=${1:-all}
case "$step" in
  qt) exec "$root/scripts/build-qt-windows.sh" "$2" ;;
  build)
    use_qt "$2"
    cmake --preset "$2" >/dev/null
    cmake --build --preset "$2" -j "$(nproc)" ;;
  installer)
    use_qt "$2"
    (cd "$(build_folder "$2")" && cpack -G NSIS >/dev/null && ls Tessaro-*-"$2".exe) ;;
  tests) use_qt win64; run_tests ;;
  all)
    for arch in i686 x86_64; do "$0" qt "$arch"; done
    for preset in win32 win64; do "$0" build "$preset"; done
    "$0" tests
    for preset in win32 win64; do "$0" installer "$preset"; done ;;
  *) echo "usage: $0 [qt ARCH | build PRESET | installer PRESET | tests]" >&2; exit 2 ;;
esac
