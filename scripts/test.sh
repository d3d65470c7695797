#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite headless: as built for use,
# under AddressSanitizer and UndefinedBehaviorSanitizer (preset "asan"), the fuzz targets briefly
# (preset "fuzz"); then the Windows program, 32-bit and 64-bit, with the 64-bit one's tests under
# Wine and both installers (scripts/test-windows.sh).
# Every stage is timed; the run ends with a table of the stages and, on its last line, the
# summary "N passed, N failed" over every test run. A failed stage does not stop the stages after
# it that can still run; the exit status is non-zero when anything failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

rows=()
passed=0
failed=0
windows_skipped=

# Runs a stage: `stage NAME COMMAND...`, timed, its result kept for the table. A stage that is no
# test run counts as one failed test when it fails, so that a broken build is never read as a pass.
stage() {
  local name=$1 start=$SECONDS status=0 result
  shift
  echo "=== $name"
  "$@" || status=$?
  case $status in
    0) result=passed ;;
    3) result=skipped ;;
    *) result="FAILED (exit $status)" ;;
  esac
  rows+=("$name|$((SECONDS - start))|$result")
  return "$status"
}

# Runs a command that runs ctest and adds ctest's counts to the summary; a run that reports no
# counts (it could not start) counts as one failure.
counted() {
  local log status=0 counts
  log=$(mktemp)
  "$@" 2>&1 | tee "$log" || status=$?
  counts=$(sed -nE 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/p' "$log" | tail -1)
  rm -f "$log"
  if [ -z "$counts" ]; then
    failed=$((failed + 1))
    return 1
  fi
  set -- $counts
  failed=$((failed + $1))
  passed=$((passed + $2 - $1))
  return "$status"
}

# A stage that is no test run: its failure counts as one failed test.
build_stage() {
  stage "$@" || { [ $? = 3 ] || failed=$((failed + 1)); return 1; }
}

house_style() {
  # Every source file as clang-format 14 writes it with the house's .clang-format.
  find "$root/src" "$root/tests" "$root/bench" "$root/fuzz" \( -name '*.cpp' -o -name '*.h' \) -print0 \
    | xargs -0 clang-format-14 --dry-run --Werror
}
linux_build() {
  cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    && cmake --build "$root/build" -j "$(nproc)"
}
linux_tests() { counted env QT_QPA_PLATFORM=offscreen ctest --test-dir "$root/build" --output-on-failure -j "$(nproc)"; }
# The sanitizer options live in the preset. The registry test is left out there: it
# cross-compiles for Windows and runs under Wine, so nothing in it is sanitized.
asan_build() { cmake --preset asan && cmake --build --preset asan -j "$(nproc)"; }
asan_tests() { counted ctest --preset asan -j "$(nproc)"; }
# A short run of each fuzz target (preset "fuzz"; clang comes from setup.sh).
fuzz_build() { cmake --preset fuzz && cmake --build --preset fuzz -j "$(nproc)"; }
fuzz_tests() { counted ctest --preset fuzz -j "$(nproc)"; }

build_stage "install" "$root/scripts/setup.sh" test --no-build
build_stage "house style (clang-format)" house_style
build_stage "Linux build" linux_build && stage "Linux tests" linux_tests
build_stage "sanitizer build" asan_build && stage "sanitizer tests" asan_tests
build_stage "fuzz build" fuzz_build && stage "fuzz runs" fuzz_tests

# The Windows program, with the Qt for Windows that scripts/build-qt-windows.sh builds once and
# keeps in its cache. Without Debian's Qt source package there is none (exit 3): the Windows
# stages are then skipped, and say so.
windows() { "$root/scripts/test-windows.sh" "$@"; }
windows_tests() { counted windows tests; }
for arch in i686 x86_64; do
  if [ -z "$windows_skipped" ]; then
    build_stage "Qt for Windows ($arch)" windows qt "$arch" || { [ "${rows[-1]##*|}" = skipped ] && windows_skipped=1; }
  fi
done
if [ -z "$windows_skipped" ]; then
  for preset in win32 win64; do
    build_stage "Windows build ($preset)" windows build "$preset"
  done
  stage "Windows tests under Wine (win64)" windows_tests
  for preset in win32 win64; do
    build_stage "Windows installer ($preset)" windows installer "$preset"
  done
fi

echo
printf '%-36s %8s  %s\n' Stage Time Result
for row in "${rows[@]}"; do
  IFS='|' read -r name seconds result <<<"$row"
  printf '%-36s %5d:%02d  %s\n' "$name" $((seconds / 60)) $((seconds % 60)) "$result"
done
printf '%-36s %5d:%02d\n' "whole run" $((SECONDS / 60)) $((SECONDS % 60))
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
