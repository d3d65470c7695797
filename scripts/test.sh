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

# The Qt for Windows takes longer than anything else and needs no other stage. It is built beside
# the Linux stages, 64-bit first (its tests run here), at the lowest priority: it takes only the
# time they leave idle, and their tests spend much of theirs waiting. Each Windows stage waits for
# the Qt it needs. Without Debian's Qt source package there is none (exit 3): the Windows stages
# are then skipped, and say so.
windows() { "$root/scripts/test-windows.sh" "$@"; }
qt_results=$(mktemp -d)
build_qt_beside() {
  local arch start status
  for arch in x86_64 i686; do
    start=$SECONDS status=0
    nice -n 19 "$root/scripts/test-windows.sh" qt "$arch" >"$qt_results/$arch.log" 2>&1 || status=$?
    echo "$status $((SECONDS - start))" >"$qt_results/$arch.done"
  done
}
set -m # the builds get a process group of their own, ended with the run whatever happens
build_qt_beside &
qt_builder=$!
set +m
end_qt_builder() {
  kill -- -"$qt_builder" 2>/dev/null
  rm -rf "$qt_results"
}
trap end_qt_builder EXIT
# Waits for the Qt for Windows of `arch` and shows its log: `await_qt ARCH`, as a stage whose time
# is the wait. How long the build itself took gets a row of its own below the stages.
qt_built_in=()
await_qt() {
  local status seconds
  until [ -f "$qt_results/$1.done" ]; do sleep 5; done
  read -r status seconds <"$qt_results/$1.done"
  cat "$qt_results/$1.log"
  if grep -q 'using the cache' "$qt_results/$1.log"; then
    qt_built_in+=("$1|$seconds|taken from the cache")
  else
    qt_built_in+=("$1|$seconds|built beside the stages above")
  fi
  return "$status"
}

# Every build of the program compiles through ccache, whose cache lives beside the Qt for Windows
# and outlives the clone: a later run, in whatever folder, compiles only what changed. The base
# folder makes the compilers' paths relative, and the build folder does not count, so that
# clones at different paths share it; the header precompiled for the tests is taken as it is.
# Set only now, so that the Qt builds above do not fill it.
export CCACHE_DIR=${TESSARO_COMPILER_CACHE:-/var/cache/tessaro/ccache}
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true CCACHE_MAXSIZE=5G
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CMAKE_CXX_COMPILER_LAUNCHER=ccache
ccache --zero-stats >/dev/null

build_stage "house style (clang-format)" house_style
build_stage "Linux build" linux_build && stage "Linux tests" linux_tests
build_stage "sanitizer build" asan_build && stage "sanitizer tests" asan_tests
build_stage "fuzz build" fuzz_build && stage "fuzz runs" fuzz_tests

windows_tests() { counted windows tests; }
build_stage "Qt for Windows (x86_64), waited for" await_qt x86_64 \
  || { [ "${rows[-1]##*|}" = skipped ] && windows_skipped=1; }
if [ -z "$windows_skipped" ]; then
  build_stage "Windows build (win64)" windows build win64 \
    && stage "Windows tests under Wine (win64)" windows_tests
  build_stage "Windows installer (win64)" windows installer win64
  build_stage "Qt for Windows (i686), waited for" await_qt i686 \
    && build_stage "Windows build (win32)" windows build win32 \
    && build_stage "Windows installer (win32)" windows installer win32
fi

echo
ccache --print-stats | awk -F'\t' '$1 ~ /^(direct|preprocessed)_cache_hit$/ { hits += $2 }
  $1 == "cache_miss" { misses = $2 } END { printf "Compiler cache: %d of %d compiles taken from it\n", hits, hits + misses }'
printf '%-36s %8s  %s\n' Stage Time Result
for row in "${rows[@]}"; do
  IFS='|' read -r name seconds result <<<"$row"
  printf '%-36s %5d:%02d  %s\n' "$name" $((seconds / 60)) $((seconds % 60)) "$result"
done
for built in "${qt_built_in[@]}"; do
  IFS='|' read -r arch seconds how <<<"$built"
  printf '%-36s %5d:%02d  %s\n' "Qt for Windows ($arch)" $((seconds / 60)) $((seconds % 60)) "$how"
done
printf '%-36s %5d:%02d\n' "whole run" $((SECONDS / 60)) $((SECONDS % 60))
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
