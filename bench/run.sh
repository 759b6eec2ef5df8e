#!/usr/bin/env bash
# Times orvdex against grep -F and an awk program doing the same job, on a
# generated listing of about 1 GiB and its INDEX, and prints medians and ratios.
#
#   bench/run.sh            # RUNS=5 ENTRIES=15000000 by default
#
# The data is generated once into bench/data/ (about 1.8 GB) and reused.
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS=${RUNS:-5}
SLOW_RUNS=${SLOW_RUNS:-3} # the awk program over every entry takes a while
ENTRIES=${ENTRIES:-15000000}
SMALL_ENTRIES=150000 # about 10 MB
RARE=xylophonique    # in 3 names
COMMON=moonrake      # in 5000 names

need=()
[ -x /usr/bin/time ] || need+=(time)
command -v mawk >/dev/null || need+=(mawk)
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
if [ ${#need[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DORVDEX_TESTS=OFF >/dev/null
cmake --build build-bench -j >/dev/null
g++ -O2 -std=c++20 bench/make_listing.cpp -o build-bench/make_listing
ORVDEX=$PWD/build-bench/orvdex

data=bench/data
mkdir -p "$data"
make_data() { # name entries
    if [ "$(cat "$data/$1.entries" 2>/dev/null)" != "$2" ]; then
        echo "generating $1 ($2 entries)..." >&2
        build-bench/make_listing 1 "$2" "$data/$1.lst" "$data/$1.idx"
        echo "$2" >"$data/$1.entries"
    fi
}
make_data big "$ENTRIES"
make_data small "$SMALL_ENTRIES"
LST=$data/big.lst IDX=$data/big.idx OUT=$data/out
export ORVEL_LST=$LST ORVEL_IDX=$IDX

# Tracks the headers and prints /pc/dir/name, size and date for names holding s.
AWK_PROG='
{ sub(/\r$/, "") }
/^t/ { next }
$0 == "" { next }
/^\.\// { d = substr($0, 3); sub(/:.*/, "", d); h++; next }
{
    n = substr($0, h ? 46 : 48)
    if (n != "" && (s == "" || index(n, s)))
        printf "/pc/%s%s%-15s %20s\n", (h ? d : ""), (h ? "/" : ""), n, substr($0, 25, 20)
}'

# median RUNS CMD...: the median wall time in seconds, standard output to $OUT.
median() {
    local runs=$1 times=() i s e
    shift
    for ((i = 0; i < runs; i++)); do
        s=$(date +%s%N)
        if [ "$1" = cat ]; then "$@" >/dev/null; else "$@" >"$OUT" 2>/dev/null || true; fi
        e=$(date +%s%N)
        times+=($(((e - s) / 1000)))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] / 1e6 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "same job: orvdex and the awk program agree on '$COMMON':" \
    "$(cmp -s <("$ORVDEX" "$COMMON" 2>/dev/null) <(mawk -v s="$COMMON" "$AWK_PROG" "$LST") && echo yes || echo NO)"

cat_t=$(median "$RUNS" cat "$LST")
declare -A T
for name in "$RARE" "$COMMON"; do
    T[grep_$name]=$(median "$RUNS" grep -F "$name" "$LST")
    T[orvdex_$name]=$(median "$RUNS" "$ORVDEX" "$name")
    T[awk_$name]=$(median "$SLOW_RUNS" mawk -v s="$name" "$AWK_PROG" "$LST")
    T[x_$name]=$(median "$RUNS" "$ORVDEX" -x "$name")
    T[igrep_$name]=$(median "$RUNS" grep -F "$name" "$IDX")
    T[o_$name]=$(median "$RUNS" "$ORVDEX" -o "$name")
done
all_t=$(median "$SLOW_RUNS" "$ORVDEX" "")
awk_all_t=$(median "$SLOW_RUNS" mawk -v s="" "$AWK_PROG" "$LST")

rss() { # the worst peak resident memory, in KiB, over the modes on data set $1
    local f=$1 worst=0 k mode
    for mode in plain x o every; do
        case $mode in
        plain) set -- "$COMMON" ;;
        x) set -- -x "$COMMON" ;;
        o) set -- -o "$COMMON" ;;
        every) set -- "" ;;
        esac
        ORVEL_LST=$data/$f.lst ORVEL_IDX=$data/$f.idx /usr/bin/time -v -o "$data/rss" \
            "$ORVDEX" "$@" >/dev/null 2>&1 || true
        k=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$data/rss")
        [ "$k" -gt "$worst" ] && worst=$k
    done
    echo "$worst"
}

printf '\nmachine: %s cores; listing %s MB, %s entries; INDEX %s MB; medians of %s runs (awk and every-entry: %s)\n\n' \
    "$(nproc)" "$(($(stat -c %s "$LST") / 1000000))" "$ENTRIES" "$(($(stat -c %s "$IDX") / 1000000))" "$RUNS" "$SLOW_RUNS"
printf '| job | orvdex s | other | other s | ratio | target |\n|---|---|---|---|---|---|\n'
row() { printf '| %s | %s | %s | %s | %s | %s |\n' "$1" "$2" "$3" "$4" "$(ratio "$2" "$4")" "$5"; }
row "orvdex $RARE (3 matches)" "${T[orvdex_$RARE]}" "grep -F" "${T[grep_$RARE]}" "<= 0.9"
row "orvdex $COMMON (5000 matches)" "${T[orvdex_$COMMON]}" "grep -F" "${T[grep_$COMMON]}" "<= 0.6"
row "orvdex $RARE" "${T[orvdex_$RARE]}" "cat" "$cat_t" "<= 1.5"
row "orvdex $COMMON" "${T[orvdex_$COMMON]}" "cat" "$cat_t" "<= 1.5"
row "orvdex $RARE" "${T[orvdex_$RARE]}" "awk" "${T[awk_$RARE]}" ""
row "orvdex $COMMON" "${T[orvdex_$COMMON]}" "awk" "${T[awk_$COMMON]}" ""
row "orvdex -x $RARE" "${T[x_$RARE]}" "orvdex $RARE" "${T[orvdex_$RARE]}" "<= 2"
row "orvdex -x $COMMON" "${T[x_$COMMON]}" "orvdex $COMMON" "${T[orvdex_$COMMON]}" "<= 2"
row "orvdex -o $RARE" "${T[o_$RARE]}" "grep -F on INDEX" "${T[igrep_$RARE]}" "<= 0.9"
row "orvdex -o $COMMON" "${T[o_$COMMON]}" "grep -F on INDEX" "${T[igrep_$COMMON]}" "<= 0.9"
row 'orvdex "" (every entry)' "$all_t" "awk" "$awk_all_t" "<= 0.25"
printf '\npeak resident memory of orvdex (worst of search, -x, -o, every entry): %s KiB at %s MB, %s KiB at %s MB (target <= 8192 KiB, the same at both)\n' \
    "$(rss small)" "$(($(stat -c %s "$data/small.lst") / 1000000))" "$(rss big)" "$(($(stat -c %s "$LST") / 1000000))"
