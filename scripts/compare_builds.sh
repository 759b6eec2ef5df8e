#!/usr/bin/env bash
# Runs two builds of orvdex on the same files in every mode and compares their
# standard output, standard error and exit status: this build against an
# earlier one (output must stay byte-identical), or the Linux build against
# orvdex.exe under wine. Each of A and B is a command line (word-split), run
# with ORVEL_LST and ORVEL_IDX set.
#
#   scripts/compare_builds.sh A B WORK_DIR
#
# The files: the examples and their gzip copy; a generated listing in the
# shape of a real tree (ENTRIES entries, default 3,000,000: about 200 MB) with
# its INDEX and a gzip copy; the same with a carriage return inside every
# entry's name (CR) and with one stray carriage return (STRAY). Knobs, as
# environment variables:
#   LISTINGS  which of "examples generated cr stray" (default all)
#   WIDTHS    the filter widths to hold both to (default: what A accepts here,
#             scripts/widths.sh; "-" for neither held)
#   CORES     "1 2 all" (default), run through taskset
#   STDIN     yes (default): the listing through a pipe too, as /dev/stdin
set -euo pipefail
read -r -a side_a <<<"$1"
read -r -a side_b <<<"$2"
work=$3
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$work"
listings=${LISTINGS:-examples generated cr stray}
cores=${CORES:-1 2 all}
stdin=${STDIN:-yes}
if [ -n "${WIDTHS:-}" ]; then
    read -r -a widths <<<"$WIDTHS"
else
    mapfile -t widths < <(bash "$root/scripts/widths.sh" "${side_a[@]}")
fi

fails=0 cases=0
# run SIDE CORES WIDTH PIPE LISTING INDEX ARGS...: into $work/SIDE.{out,err,status}
run() {
    local side=$1 core=$2 width=$3 pipe=$4 lst=$5 idx=$6
    shift 6
    local -a cmd pin=()
    if [ "$side" = a ]; then cmd=("${side_a[@]}"); else cmd=("${side_b[@]}"); fi
    case $core in
    1) pin=(taskset -c 0) ;;
    2) pin=(taskset -c 0,1) ;;
    esac
    local -a env=(ORVEL_IDX="$idx")
    [ "$width" = - ] || env+=(ORVDEX_FORCE_WIDTH="$width")
    local status=0
    if [ "$pipe" = yes ]; then
        cat "$lst" | env "${env[@]}" ORVEL_LST=/dev/stdin "${pin[@]}" "${cmd[@]}" "$@" \
            >"$work/$side.out" 2>"$work/$side.err" || status=$?
    else
        env "${env[@]}" ORVEL_LST="$lst" "${pin[@]}" "${cmd[@]}" "$@" \
            >"$work/$side.out" 2>"$work/$side.err" </dev/null || status=$?
    fi
    echo "$status" >"$work/$side.status"
}
# compare NAME CORES WIDTH PIPE LISTING INDEX ARGS...
compare() {
    local name=$1 core=$2 width=$3 pipe=$4
    shift 4
    cases=$((cases + 1))
    run a "$core" "$width" "$pipe" "$@"
    run b "$core" "$width" "$pipe" "$@"
    if ! cmp -s "$work/a.status" "$work/b.status" || ! cmp -s "$work/a.out" "$work/b.out" ||
        ! cmp -s "$work/a.err" "$work/b.err"; then
        shift 2
        echo "DIFFERENT: $name, cores $core, width $width, pipe $pipe: orvdex $*:" \
            "status $(cat "$work/a.status") and $(cat "$work/b.status")" >&2
        diff <(head -c 2000 "$work/a.out") <(head -c 2000 "$work/b.out") | head -5 >&2 || true
        diff "$work/a.err" "$work/b.err" | head -5 >&2 || true
        fails=$((fails + 1))
    fi
}

# every_mode NAME LISTING INDEX RARE COMMON DIRECTORY
every_mode() {
    local n=$1 lst=$2 idx=$3 rare=$4 common=$5 dir=$6 core width pipe
    local -a pipes=(no)
    [ "$stdin" = yes ] && pipes+=(yes)
    for core in $cores; do
        for width in "${widths[@]}"; do
            for pipe in "${pipes[@]}"; do
                for args in "$rare" "$common" lib nothing-is-named-so "" "-s $common" \
                    "-x $common" "-xs $rare" "-p $common" -l "-d $dir" "-o $common" "-op $rare" \
                    "-o lib" -h; do
                    read -r -a words <<<"$args"
                    [ -n "$args" ] || words=("")
                    compare "$n" "$core" "$width" "$pipe" "$lst" "$idx" "${words[@]}"
                done
            done
        done
    done
    echo "$n: $cases cases so far, $fails different"
}

ex=$root/examples
if [[ " $listings " == *" examples "* ]]; then
    every_mode examples "$ex/_dir.lst" "$ex/INDEX" qedit zip editors
    every_mode "examples, gzip" "$ex/_dir.lst.gz" "$ex/INDEX" qedit zip editors
fi

if [[ " $listings " == *" generated "* || " $listings " == *" cr "* || " $listings " == *" stray "* ]]; then
    g++ -O2 -std=c++20 "$root/bench/make_listing.cpp" -o "$work/make_listing"
    "$work/make_listing" 17 "${ENTRIES:-3000000}" "$work/big.lst" "$work/big.idx" dense
    dir=$(grep -m 200 -a '^\./' "$work/big.lst" | tail -1 | sed 's/^\.\///; s/:\r\?$//')
    echo "generated: $(du -m "$work/big.lst" | cut -f1) MB, its INDEX $(du -m "$work/big.idx" | cut -f1) MB"
fi
if [[ " $listings " == *" generated "* ]]; then
    gzip -1 -c "$work/big.lst" >"$work/big.lst.gz"
    every_mode generated "$work/big.lst" "$work/big.idx" xylophonique moonrake "$dir"
    every_mode "generated, gzip" "$work/big.lst.gz" "$work/big.idx" xylophonique moonrake "$dir"
fi
if [[ " $listings " == *" cr "* ]]; then
    # A carriage return inside every entry's name: every line one the reader cleans.
    awk '!/^(\.\/|t|\r$)/ { $0 = substr($0, 1, 50) "\r" substr($0, 51) } 1' "$work/big.lst" >"$work/cr.lst"
    every_mode "a CR in every entry" "$work/cr.lst" "$work/big.idx" xylophonique moonrake "$dir"
fi
if [[ " $listings " == *" stray "* ]]; then
    awk 'NR > 200 && !done && sub(/\.zip\r$/, "\r.zip\r") { done = 1 } 1' "$work/big.lst" >"$work/stray.lst"
    every_mode "one stray CR" "$work/stray.lst" "$work/big.idx" xylophonique moonrake "$dir"
fi
rm -f "$work"/big.* "$work"/cr.lst "$work"/stray.lst "$work"/[ab].{out,err,status}
echo "$cases cases, $fails different"
[ "$fails" -eq 0 ]
