#!/bin/sh
# The include check itself, on small trees of its own: it must pass a tree that keeps the table and
# name every include the preprocessor would take that breaks it, however the line is spaced.
#   IncludeDirectionSelfTest.sh CHECK    (the path of IncludeDirection.sh)
set -eu
check=${1:?usage: IncludeDirectionSelfTest.sh CHECK}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A tree where "upper" may include from "lower" and not the other way round; the file
# lower/Bad.cpp holds the one line given.
make_tree() {
    rm -rf "$work/src"
    mkdir -p "$work/src/upper" "$work/src/lower"
    printf 'upper: lower\nlower:\n' >"$work/src/Dependencies.txt"
    printf '#pragma once\n' >"$work/src/lower/Low.h"
    printf '#pragma once\n' >"$work/src/upper/Up.h"
    printf '#include "lower/Low.h"\n#include <vector>\n' >"$work/src/upper/Up.cpp"
    printf '%s\n' "$1" >"$work/src/lower/Bad.cpp"
}

failures=0
expect() {
    expected=$1 line=$2
    make_tree "$line"
    status=0
    output=$("$check" "$work/src" 2>&1) || status=$?
    case "$expected:$status" in
        pass:0) ;;
        fail:0) echo "not caught: $line"; failures=$((failures + 1)) ;;
        fail:*)
            case "$output" in
                *'lower/Bad.cpp: includes "upper/Up.h"'*) ;;
                *) echo "caught for another reason: $line: $output"; failures=$((failures + 1)) ;;
            esac ;;
        *) echo "wrongly refused: $line: $output"; failures=$((failures + 1)) ;;
    esac
}

tab=$(printf '\t')
expect pass '#include "lower/Low.h"'
expect pass '#include <upper/Up.h>'
expect pass '// #include "upper/Up.h" in a comment'
expect fail '#include "upper/Up.h"'
expect fail '# include "upper/Up.h"'
expect fail "#${tab}include \"upper/Up.h\""
expect fail "  #  include${tab}\"upper/Up.h\""
expect fail '#include"upper/Up.h"'
[ "$failures" = 0 ] && echo "include check: every case as expected"
exit "$failures"
