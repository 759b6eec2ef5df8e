#!/usr/bin/env bash
# Runs the Linux build and orvdex.exe (under wine) on the same files in every
# mode and compares standard output, standard error and exit status, the
# .exe's CR LF turned back to LF by run_exe.sh: on the examples, and on a
# generated listing of about 200 MB with its INDEX and a gzip copy.
#
#   compare_builds.sh LINUX_ORVDEX ORVDEX_EXE WORK_DIR
set -euo pipefail
linux=$1 exe=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdir -p "$work"

fails=0 cases=0
# compare NAME LISTING INDEX ARGS...
compare() {
    local name=$1 lst=$2 idx=$3
    shift 3
    cases=$((cases + 1))
    local a=0 b=0
    ORVEL_LST=$lst ORVEL_IDX=$idx "$linux" "$@" >"$work/l.out" 2>"$work/l.err" </dev/null || a=$?
    ORVEL_LST=$lst ORVEL_IDX=$idx bash "$here/run_exe.sh" "$exe" "$@" >"$work/w.out" 2>"$work/w.err" </dev/null || b=$?
    if [ "$a" != "$b" ] || ! cmp -s "$work/l.out" "$work/w.out" || ! cmp -s "$work/l.err" "$work/w.err"; then
        echo "DIFFERENT: $name: orvdex $*: status $a and $b" >&2
        diff <(head -c 2000 "$work/l.out") <(head -c 2000 "$work/w.out") | head -5 >&2 || true
        diff "$work/l.err" "$work/w.err" | head -5 >&2 || true
        fails=$((fails + 1))
    fi
}

every_mode() { # NAME LISTING INDEX RARE COMMON DIRECTORY
    local n=$1 lst=$2 idx=$3 rare=$4 common=$5 dir=$6
    compare "$n" "$lst" "$idx" "$rare"
    compare "$n" "$lst" "$idx" "$common"
    compare "$n" "$lst" "$idx" nothing-is-named-so
    compare "$n" "$lst" "$idx" ""
    compare "$n" "$lst" "$idx" -s "$common"
    compare "$n" "$lst" "$idx" -x "$common"
    compare "$n" "$lst" "$idx" -xs "$rare"
    compare "$n" "$lst" "$idx" -p "$common"
    compare "$n" "$lst" "$idx" -l
    compare "$n" "$lst" "$idx" -d "$dir"
    compare "$n" "$lst" "$idx" -o "$common"
    compare "$n" "$lst" "$idx" -op "$rare"
    compare "$n" "$lst" "$idx" -h
}

ex=$root/examples
every_mode examples "$ex/_dir.lst" "$ex/INDEX" qedit zip editors
every_mode "examples, gzip" "$ex/_dir.lst.gz" "$ex/INDEX" qedit zip editors
echo "examples: $cases cases, $fails different"

g++ -O2 -std=c++20 "$root/bench/make_listing.cpp" -o "$work/make_listing"
"$work/make_listing" 17 3000000 "$work/big.lst" "$work/big.idx" dense
gzip -1 -c "$work/big.lst" >"$work/big.lst.gz"
dir=$(grep -m 200 -a '^\./' "$work/big.lst" | tail -1 | sed 's/^\.\///; s/:\r\?$//')
echo "generated: $(du -m "$work/big.lst" | cut -f1) MB, its INDEX $(du -m "$work/big.idx" | cut -f1) MB"
before=$cases
every_mode generated "$work/big.lst" "$work/big.idx" xylophonique moonrake "$dir"
compare "generated, gzip" "$work/big.lst.gz" "$work/big.idx" moonrake
compare "generated, gzip" "$work/big.lst.gz" "$work/big.idx" -s ""
echo "generated: $((cases - before)) cases"
rm -f "$work"/big.* "$work"/?.out "$work"/?.err
echo "$cases cases, $fails different"
[ "$fails" -eq 0 ]
