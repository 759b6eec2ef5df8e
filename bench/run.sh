#!/usr/bin/env bash
# Times orvdex against its peers (rg -F, ugrep -F, grep -F, an awk program doing
# the same job) on generated listings of about 1 GB and their INDEX files, and
# prints paired medians and ratios against each target.
#
#   bench/run.sh                      # every section but versus; RUNS=5 by default
#   bench/run.sh startup compressed   # only these sections
#   BASELINE=old/orvdex bench/run.sh versus
#   BASELINE=old/orvdex bench/run.sh zip      # BASELINE optional here
#   BASELINE_EXE=old/orvdex.exe bench/run.sh ports
#   PORTS="armhf i686" bench/run.sh ports   # some of its systems (windows aarch64 armhf i686)
#
# Sections: main (the 1 GB listings, peak private and file memory), reader (the dense listing in
# both page-cache states, wall and CPU time, 1, 2 and all cores, against rg -F
# and the floor, a bare scan of the file for an absent pair of bytes; the
# floor in orvdex's windows; and orvdex's filter alone against the floor's
# scan alone, on a block in L2), startup (whole runs on a one-line
# listing and on a 12 MB catalogue against grep -F), compressed (a 100 MB
# listing's gzip, bzip2, xz and zstd copies against each format's own tool),
# memory (peak private and file memory, 10 MB to 1 GB, 1, 2 and all cores),
# versus (this build against the orvdex that BASELINE names, on the dense
# listing in both page-cache states, all cores and one, and start-up), zip
# (a zip of the dense listing, from the file and through a pipe, against
# unzip -p | rg -F and, where BASELINE names one, another orvdex),
# completion (a Tab of -d's completion in bash, against orvdex -l), ports
# (the Windows build under wine, all cores against one, and against the .exe
# that BASELINE_EXE names; the ARM builds, 64- and 32-bit, under qemu-user,
# NEON against the portable width; the i686 build natively, SSE2 and AVX2
# against the portable width, and against the x86-64 build).
# Each pair of commands runs alternately, RUNS times each, after one warm-up
# run of each, so that both see the same machine; the ratio is of the medians.
# The data is generated once into bench/data/ (about 5.5 GB) and reused.
set -euo pipefail
cd "$(dirname "$0")/.."
SECTIONS=${*:-main reader startup compressed memory}
want() { [[ " $SECTIONS " == *" $1 "* ]]; }

RUNS=${RUNS:-5}
SLOW_RUNS=${SLOW_RUNS:-3} # the awk program over every entry takes a while
ENTRIES=${ENTRIES:-15000000}            # the listing of about 330 entries a directory
DENSE_ENTRIES=${DENSE_ENTRIES:-14000000} # a header every 10 to 15 entries
SMALL_ENTRIES=150000                     # about 10 MB
RARE=xylophonique                        # in 3 names
COMMON=moonrake                          # in 5000 names

bash scripts/install-build-deps.sh bench

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DORVDEX_TESTS=OFF >/dev/null
cmake --build build-bench -j >/dev/null
g++ -O2 -std=c++20 bench/make_listing.cpp -o build-bench/make_listing
ORVDEX=$PWD/build-bench/orvdex

data=bench/data
mkdir -p "$data"
# A listing of one line, for runs whose time is the program's start.
printf '%s\r\n' "-rw-r--r--   1 orvel       1234 Jan  2  1996   moonrake.zip" >"$data/one.lst"
OUT=$data/out
make_data() { # name entries [dense]
    if [ "$(cat "$data/$1.entries" 2>/dev/null)" != "$2" ]; then
        echo "generating $1 ($2 entries)..." >&2
        build-bench/make_listing 1 "$2" "$data/$1.lst" "$data/$1.idx" ${3:-}
        echo "$2" >"$data/$1.entries"
        rm -f "$data/$1".*.lst
    fi
}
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

median() { printf '%s\n' "$@" | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] }'; }
# Wall and CPU seconds of one run of a command line (a string, run by bash):
# "wall cpu".
timed() {
    local TIMEFORMAT='%3R %3U %3S'
    { time bash -c "$1" >"$OUT" 2>/dev/null; } 2>"$data/time" || true
    tail -n 1 "$data/time" | awk '{ printf "%s %.3f\n", $1, $2 + $3 }'
}
# tturns RUNS A B [C]: the commands in turn, each once unmeasured first;
# "wall cpu" of each, medians, in their order.
tturns() {
    local runs=$1 i k t out=
    shift
    local -a cmds=("$@")
    for ((k = 0; k < ${#cmds[@]}; k++)); do
        timed "${cmds[k]}" >/dev/null
        local -a "w$k=()" "c$k=()"
    done
    for ((i = 0; i < runs; i++)); do
        for ((k = 0; k < ${#cmds[@]}; k++)); do
            read -r -a t <<<"$(timed "${cmds[k]}")"
            eval "w$k+=(${t[0]}) c$k+=(${t[1]})"
        done
    done
    for ((k = 0; k < ${#cmds[@]}; k++)); do
        eval "out+=\"\$(median \"\${w$k[@]}\") \$(median \"\${c$k[@]}\") \""
    done
    echo "${out% }"
}
# pair RUNS A B: the wall medians alone, "median-A median-B".
pair() {
    local t
    read -r -a t <<<"$(tturns "$@")"
    echo "${t[0]} ${t[2]}"
}

header() { printf '| job | orvdex s | peer | peer s | ratio | target |\n|---|---|---|---|---|---|\n'; }
row() { # job target runs orvdex-command peer-name peer-command
    local t
    read -r -a t <<<"$(pair "$3" "$4" "$6")"
    printf '| %s | %s | %s | %s | %s | %s |\n' "$1" "${t[0]}" "$5" "${t[1]}" \
        "$(awk -v a="${t[0]}" -v b="${t[1]}" 'BEGIN { printf "%.2f", a / b }')" "$2"
}
O=$ORVDEX

# Whole runs, where loading the program is most of the time: N runs in a row
# for each side, so that bash's own start is the same on both.
loop() { echo "for ((i = 0; i < $1; i++)); do $2; done"; }
if want startup; then
    make_data catalogue 180000 dense # about 12 MB, a real catalogue's size
    printf '\nwhole runs (N in a row, total seconds):\n\n'
    header
    row "orvdex moonrake, one-line listing, 300 runs" "<= 1.3" "$RUNS" \
        "$(loop 300 "ORVEL_LST=$data/one.lst $O moonrake")" "grep -F" \
        "$(loop 300 "grep -F moonrake $data/one.lst")"
    row "orvdex moonrake, 12 MB catalogue, 50 runs" "<= 0.8" "$RUNS" \
        "$(loop 50 "ORVEL_LST=$data/catalogue.lst $O moonrake")" "grep -F" \
        "$(loop 50 "grep -F moonrake $data/catalogue.lst")"
fi

if want compressed; then
    make_data medium 1500000 # about 100 MB
    M=$data/medium.lst
    [ -s "$M.gz" ] || gzip -c "$M" >"$M.gz"
    [ -s "$M.bz2" ] || bzip2 -c "$M" >"$M.bz2"
    [ -s "$M.xz" ] || xz -c "$M" >"$M.xz"
    [ -s "$M.zst" ] || zstd -q -c "$M" >"$M.zst"
    printf '\ncompressed copies of a %s MB listing:\n\n' "$(($(stat -c %s "$M") / 1000000))"
    header
    row "orvdex $COMMON, gzip copy" "<= 1.15" "$RUNS" "ORVEL_LST=$M.gz $O $COMMON" "gzip -dc to /dev/null" "gzip -dc $M.gz >/dev/null"
    row "orvdex $COMMON, bzip2 copy" "<= 1.1" "$RUNS" "ORVEL_LST=$M.bz2 $O $COMMON" "bzip2 -dc to /dev/null" "bzip2 -dc $M.bz2 >/dev/null"
    row "orvdex $COMMON, xz copy" "<= 1.1" "$RUNS" "ORVEL_LST=$M.xz $O $COMMON" "xz -dc to /dev/null" "xz -dc $M.xz >/dev/null"
    row "orvdex $COMMON, zstd copy" "<= 1.1" "$RUNS" "ORVEL_LST=$M.zst $O $COMMON" "zstd -dc to /dev/null" "zstd -dc $M.zst >/dev/null"
fi

theader() {
    printf '| job | state | orvdex wall | cpu | peer | peer wall | cpu | wall ratio | cpu ratio | target |\n'
    printf '|---|---|---|---|---|---|---|---|---|---|\n'
}
trow() { # job state target orvdex-command peer-name peer-command
    local t
    read -r -a t <<<"$(tturns "$RUNS" "$4" "$6")"
    printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$1" "$2" "${t[0]}" "${t[1]}" "$5" \
        "${t[2]}" "${t[3]}" "$(awk -v a="${t[0]}" -v b="${t[2]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')" \
        "$(awk -v a="${t[1]}" -v b="${t[3]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')" "$3"
}
# A file read back from disk, as after a reboot: out of the page cache, then
# read once (large folios); and a copy just written (small ones).
read_back() {
    dd if="$1" iflag=nocache count=0 status=none
    cat "$1" >/dev/null
}
# Names the dense listing in a page-cache state F: a copy just written, or
# the listing itself read back.
in_state() { # state dense-listing
    if [ "$1" = written ]; then
        F=$data/dense.written.lst
        rm -f "$F" && cp "$2" "$F"
    else
        F=$2
        read_back "$F"
    fi
}
fheader() {
    printf '| job | state | orvdex wall | cpu | rg -F wall | floor wall | / rg -F | / floor | target |\n'
    printf '|---|---|---|---|---|---|---|---|---|\n'
}
# frow job state target orvdex-command rg-command floor-command
frow() {
    local t
    read -r -a t <<<"$(tturns "$RUNS" "$4" "$5" "$6")"
    printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$1" "$2" "${t[0]}" "${t[1]}" "${t[2]}" \
        "${t[4]}" "$(awk -v a="${t[0]}" -v b="${t[2]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')" \
        "$(awk -v a="${t[0]}" -v b="${t[4]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')" "$3"
}

if want reader; then
    command -v rg >/dev/null || { echo "the reader section needs ripgrep" >&2; exit 1; }
    # The floor: a bare scan for an absent pair of bytes (bench/scan_floor.cpp);
    # and orvdex's filter alone on a block in L2, against that scan's.
    g++ -O2 -std=c++20 -pthread bench/scan_floor.cpp -o build-bench/scan_floor
    g++ -O2 -std=c++20 -Isrc bench/filter_compute.cpp build-bench/liborvdex_core.a -lpthread -ldl \
        -o build-bench/filter_compute
    FLOOR=build-bench/scan_floor
    make_data dense "$DENSE_ENTRIES" dense
    make_data medium 1500000
    D=$data/dense.lst
    [ -s "$data/dense.written.lst" ] || cp "$D" "$data/dense.written.lst"
    ALL=$(nproc)
    [ "$ALL" -gt 8 ] && ALL=8
    printf '\nthe dense listing (%s MB), paired medians of %s; cores: all (orvdex at most 8, the floor on %s threads), or taskset for all three:\n\n' \
        "$(($(stat -c %s "$D") / 1000000))" "$RUNS" "$ALL"
    fheader
    for state in written read-back; do
        in_state $state "$D"
        for w in zlibqq xylophonique; do
            frow "orvdex $w, all cores" $state "<= 1.2 of the floor" "ORVEL_LST=$F $O $w" \
                "rg -F $w $F" "$FLOOR $F $ALL"
        done
        frow "orvdex lib, all cores" $state "" "ORVEL_LST=$F $O lib" "rg -F lib $F" "$FLOOR $F $ALL"
        for w in zlibqq xylophonique lib; do
            target="<= 1.05 of rg -F"
            [ $w = lib ] && target="<= 1.0 of rg -F"
            frow "orvdex $w, 1 core" $state "$target" "ORVEL_LST=$F taskset -c 0 $O $w" \
                "taskset -c 0 rg -F $w $F" "taskset -c 0 $FLOOR $F 1"
        done
    done
    printf '\nthe floor itself, and the filter alone against it, paired medians of %s:\n\n' "$RUNS"
    theader
    for state in written read-back; do
        in_state $state "$D"
        trow "floor in orvdex's 4 MiB windows, $ALL threads" $state "" "$FLOOR $F $ALL 4096" \
            "floor, mapped whole" "$FLOOR $F $ALL"
        trow "floor in 4 MiB windows, 1 thread" $state "" "taskset -c 0 $FLOOR $F 1 4096" \
            "floor, mapped whole" "taskset -c 0 $FLOOR $F 1"
    done
    for w in zlibqq lib; do
        trow "orvdex's filter for $w alone, 16 GiB of a block in L2" "" "<= 1.5" \
            "taskset -c 0 build-bench/filter_compute $D $w 16384" "the floor's pair alone" \
            "taskset -c 0 $FLOOR --compute 16384"
    done
    printf '\nthe dense listing, other runs, paired medians of %s:\n\n' "$RUNS"
    theader
    for state in written read-back; do
        in_state $state "$D"
        # The INDEX as read back in both: a file left idle since it was last
        # read may have left the page cache (a system may reclaim such pages).
        read_back "$data/dense.idx"
        trow "orvdex .zip (every entry)" $state "<= 0.7" "ORVEL_LST=$F $O .zip" "rg -F" "rg -F .zip $F"
        trow "orvdex -o lib" $state "<= 0.5" "ORVEL_IDX=$data/dense.idx $O -o lib" "rg -F on INDEX" "rg -F lib $data/dense.idx"
        trow "orvdex -x $RARE" $state "<= 1.5" "ORVEL_LST=$F ORVEL_IDX=$data/dense.idx $O -x $RARE" \
            "orvdex $RARE" "ORVEL_LST=$F $O $RARE"
        trow "orvdex zlibqq, 2 cores" $state "<= 0.6" "ORVEL_LST=$F taskset -c 0,1 $O zlibqq" "orvdex, 1 core" "ORVEL_LST=$F taskset -c 0 $O zlibqq"
    done
    read_back "$data/medium.lst"
    trow "orvdex zlibqq, 110 MB listing" read-back "<= 0.8" "ORVEL_LST=$data/medium.lst $O zlibqq" "rg -F" "rg -F zlibqq $data/medium.lst"
fi

if want versus; then
    [ -x "${BASELINE:-}" ] || { echo "the versus section needs BASELINE=another orvdex binary" >&2; exit 1; }
    make_data dense "$DENSE_ENTRIES" dense
    D=$data/dense.lst DI=$data/dense.idx
    [ -s "$data/dense.written.lst" ] || cp "$D" "$data/dense.written.lst"
    printf '\nthis build against %s, paired medians of %s:\n\n' "$BASELINE" "$RUNS"
    theader
    for state in written read-back; do
        in_state $state "$D"
        [ $state = written ] || read_back "$DI"
        for cores in "" "taskset -c 0"; do
            on=${cores:+, 1 core}
            for job in zlibqq lib "-x $RARE" "-o lib"; do
                trow "orvdex $job$on" $state "<= 1.03" "ORVEL_LST=$F ORVEL_IDX=$DI $cores $O $job" \
                    "baseline" "ORVEL_LST=$F ORVEL_IDX=$DI $cores $BASELINE $job"
            done
        done
    done
    trow "orvdex $COMMON, one-line listing, 300 runs" written "<= 1.03" \
        "$(loop 300 "ORVEL_LST=$data/one.lst $O $COMMON")" "baseline" \
        "$(loop 300 "ORVEL_LST=$data/one.lst $BASELINE $COMMON")"
fi

if want zip; then
    make_data dense "$DENSE_ENTRIES" dense
    Z=$data/dense.lst.zip
    [ -s "$Z" ] || (cd "$data" && zip -q -X dense.lst.zip dense.lst)
    printf '\nthe dense listing zipped by zip (%s MB), read back, paired medians of %s:\n\n' \
        "$(($(stat -c %s "$Z") / 1000000))" "$RUNS"
    theader
    read_back "$Z"
    for w in zlibqq lib; do
        for way in file pipe; do
            run="ORVEL_LST=$Z"
            [ $way = pipe ] && run="cat $Z | ORVEL_LST=/dev/stdin"
            trow "orvdex $w, zip $way" "" "<= 1.0" "$run $O $w" "unzip -p, rg -F" \
                "unzip -p $Z | rg -F $w"
            if [ -x "${BASELINE:-}" ]; then
                trow "orvdex $w, zip $way" "" "<= 1.02" "$run $O $w" "baseline" "$run $BASELINE $w"
            fi
        done
    done
fi

# A Tab of -d's completion in bash, as a shell that has just started takes it
# (the completion file read, then the Tab), and the Tab after it in the same
# shell: the wall seconds of that Tab alone, by bash's own clock.
tab_time() { # listing word tabs
    bash -c 'source completions/orvdex.bash
        for ((i = 1; i <= $3; i++)); do
            start=$EPOCHREALTIME
            COMP_LINE="orvdex -d $2" COMP_POINT=$((10 + ${#2})) ORVEL_LST=$1 _orvdex orvdex "$2"
        done
        echo "$EPOCHREALTIME - $start" | bc' tab "$1" "$2" "$3"
}
tab_median() { # runs listing word tabs
    local i t=()
    PATH=$(dirname "$O"):$PATH tab_time "$2" "$3" "$4" >/dev/null
    for ((i = 0; i < $1; i++)); do
        t+=("$(PATH=$(dirname "$O"):$PATH tab_time "$2" "$3" "$4")")
    done
    median "${t[@]}"
}
if want completion; then
    make_data directories 2000000 dense # about 150 MB, some 170,000 directories
    make_data directories29 400000 dense # about 29 MB
    C=$data/directories.lst C29=$data/directories29.lst
    [ -s "$C.gz" ] || gzip -c "$C" >"$C.gz"
    [ -s "$C29.bz2" ] || bzip2 -c "$C29" >"$C29.bz2"
    for f in "$C" "$C.gz" "$C29.bz2"; do read_back "$f"; done
    printf '\n-d completion in bash (a shell just started, the Tab timed alone; %s MB, %s directories), medians of %s:\n\n' \
        "$(($(stat -c %s "$C") / 1000000))" "$(grep -ac '^\./' "$C")" "$RUNS"
    printf '| job | Tab s | peer | peer s | ratio | target |\n|---|---|---|---|---|---|\n'
    tabrow() { # job target tab-seconds peer peer-seconds
        printf '| %s | %s | %s | %s | %s | %s |\n' "$1" "$3" "$4" "$5" \
            "$(awk -v a="$3" -v b="$5" 'BEGIN { printf "%.2f", a / b }')" "$2"
    }
    wall() { read -r -a t <<<"$(pair "$RUNS" "$1" "$1")"; echo "${t[0]}"; }
    list=$(wall "ORVEL_LST=$C $O -l")
    tabrow "first Tab, plain, an empty word" "<= 1.5, < 0.1 s" "$(tab_median "$RUNS" "$C" "" 1)" \
        "orvdex -l" "$list"
    tabrow "first Tab, plain, one letter" "<= 1.5, < 0.1 s" "$(tab_median "$RUNS" "$C" "a" 1)" \
        "orvdex -l" "$list"
    tabrow "second Tab, plain, an empty word" "<= 1.5, < 0.1 s" "$(tab_median "$RUNS" "$C" "" 2)" \
        "orvdex -l" "$list"
    tabrow "first Tab, gzip copy, an empty word" "<= 1.0" "$(tab_median "$RUNS" "$C.gz" "" 1)" \
        "gzip -dc, then orvdex -l" "$(wall "gzip -dc $C.gz >/dev/null; ORVEL_LST=$C $O -l")"
    tabrow "second Tab, bzip2 copy of 29 MB, an empty word" "< 0.1 s" \
        "$(tab_median "$RUNS" "$C29.bz2" "" 2)" "first Tab" "$(tab_median "$RUNS" "$C29.bz2" "" 1)"
fi

# The other systems' builds, under their emulators on this machine: what the
# figures compare is one build against another on the same emulator, never
# an emulated machine against a real one.
if want ports; then
    make_data dense "$DENSE_ENTRIES" dense
    make_data medium 1500000
    D=$data/dense.lst M=$data/medium.lst
    read_back "$D"
    read_back "$M"
    printf '\nthe Windows build under wine, the ARM builds under qemu-user, the i686 build, paired medians of %s:\n\n' "$RUNS"
    theader
    port() { [[ " ${PORTS:-windows aarch64 armhf i686} " == *" $1 "* ]]; }
    if port windows && command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; then
        [ -f build-bench-windows/CMakeCache.txt ] ||
            cmake -S . -B build-bench-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
                -DCMAKE_BUILD_TYPE=Release -DORVDEX_TESTS=OFF >/dev/null
        cmake --build build-bench-windows -j >/dev/null
        export WINEPREFIX=$PWD/build-bench-windows/wine WINEDEBUG=-all
        mkdir -p "$WINEPREFIX"
        wineserver -p || true
        wineboot -i >/dev/null 2>&1
        EXE="wine $PWD/build-bench-windows/orvdex.exe"
            trow "orvdex.exe on a one-line listing, wine" written "" "ORVEL_LST=$data/one.lst $EXE $COMMON" \
            "orvdex" "ORVEL_LST=$data/one.lst $O $COMMON"
        trow "orvdex.exe zlibqq, wine" read-back "" "ORVEL_LST=$D $EXE zlibqq" "orvdex.exe, 1 core" \
            "ORVEL_LST=$D taskset -c 0 $EXE zlibqq"
        trow "orvdex.exe zlibqq, wine, 2 cores" read-back "" "ORVEL_LST=$D taskset -c 0,1 $EXE zlibqq" \
            "orvdex.exe, 1 core" "ORVEL_LST=$D taskset -c 0 $EXE zlibqq"
        trow "orvdex.exe lib, wine" read-back "" "ORVEL_LST=$D $EXE lib >/dev/null" "orvdex lib" \
            "ORVEL_LST=$D $O lib >/dev/null"
        if [ -x "${BASELINE_EXE:-}" ]; then
            trow "orvdex.exe zlibqq, wine" read-back "" "ORVEL_LST=$D $EXE zlibqq" "baseline .exe" \
                "ORVEL_LST=$D wine $BASELINE_EXE zlibqq"
            trow "orvdex.exe zlibqq, wine, 1 core" read-back "" "ORVEL_LST=$D taskset -c 0 $EXE zlibqq" \
                "baseline .exe" "ORVEL_LST=$D taskset -c 0 wine $BASELINE_EXE zlibqq"
        fi
        wineserver -k || true
    fi
    # The ARM builds under qemu-user: NEON against the portable width.
    # qemu_port name triplet qemu
    qemu_port() {
        port "$1" && command -v "$2-g++" >/dev/null && command -v "$3" >/dev/null || return 0
        [ -f "build-bench-$1/CMakeCache.txt" ] ||
            cmake -S . -B "build-bench-$1" -DCMAKE_TOOLCHAIN_FILE="cmake/$2.cmake" \
                -DCMAKE_BUILD_TYPE=Release -DORVDEX_TESTS=OFF >/dev/null
        cmake --build "build-bench-$1" -j >/dev/null
        local run="$3 -L / $PWD/build-bench-$1/orvdex" w
        for w in zlibqq lib; do
            trow "orvdex $w, $1 under qemu, 1 core" read-back "" \
                "ORVEL_LST=$M taskset -c 0 $run $w >/dev/null" "portable width" \
                "ORVEL_LST=$M ORVDEX_FORCE_WIDTH=portable taskset -c 0 $run $w >/dev/null"
        done
    }
    qemu_port aarch64 aarch64-linux-gnu qemu-aarch64-static
    qemu_port armhf arm-linux-gnueabihf qemu-arm-static
    # The 32-bit x86 build runs natively where the kernel runs 32-bit programs.
    if port i686 && command -v i686-linux-gnu-g++ >/dev/null && [ -e /lib/ld-linux.so.2 ]; then
        [ -f build-bench-i686/CMakeCache.txt ] ||
            cmake -S . -B build-bench-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake \
                -DCMAKE_BUILD_TYPE=Release -DORVDEX_TESTS=OFF >/dev/null
        cmake --build build-bench-i686 -j >/dev/null
        X32=$PWD/build-bench-i686/orvdex
        for w in zlibqq lib; do
            for width in sse2 avx2; do
                trow "orvdex $w, i686 at $width, 1 core" read-back "" \
                    "ORVEL_LST=$D ORVDEX_FORCE_WIDTH=$width taskset -c 0 $X32 $w >/dev/null" \
                    "portable width" \
                    "ORVEL_LST=$D ORVDEX_FORCE_WIDTH=portable taskset -c 0 $X32 $w >/dev/null"
            done
        done
        trow "orvdex zlibqq, i686, all cores" read-back "" "ORVEL_LST=$D $X32 zlibqq" \
            "x86-64 build" "ORVEL_LST=$D $O zlibqq"
        trow "orvdex lib, i686, all cores" read-back "" "ORVEL_LST=$D $X32 lib >/dev/null" \
            "x86-64 build" "ORVEL_LST=$D $O lib >/dev/null"
    fi
fi

want main || want memory || exit 0
make_data big "$ENTRIES"
make_data dense "$DENSE_ENTRIES" dense
make_data small "$SMALL_ENTRIES"
make_data medium 1500000 # about 100 MB: read in sections, as the large ones
DENSE=$data/dense.lst DIDX=$data/dense.idx
# The headers of the dense listing alone; the dense listing with one carriage
# return inside a name near its top.
[ -s "$data/dense.headers.lst" ] || grep -a '^\./' "$DENSE" >"$data/dense.headers.lst"
[ -s "$data/dense.cr.lst" ] ||
    mawk 'NR > 200 && !done && sub(/\.zip\r$/, "\r.zip\r") { done = 1 } 1' "$DENSE" >"$data/dense.cr.lst"
# The dense listing with every tenth entry's size widened to 8 digits, which
# pushes its date and name one column right.
[ -s "$data/dense.wide.lst" ] ||
    mawk '!/^(\.\/|t|\r$)/ && ++n % 10 == 0 { $0 = substr($0, 1, 24) "12345678" substr($0, 32) } 1' \
        "$DENSE" >"$data/dense.wide.lst"
HEADERS=$data/dense.headers.lst STRAY=$data/dense.cr.lst WIDE=$data/dense.wide.lst
# A gzip copy of the dense listing, as an archive might publish it.
[ -s "$data/dense.lst.gz" ] || gzip -c "$DENSE" >"$data/dense.lst.gz"
GZ=$data/dense.lst.gz
# The medium listing with a carriage return inside every entry's name, which
# makes every line of it one the reader must clean.
[ -s "$data/medium.crs.lst" ] ||
    mawk '!/^(\.\/|t|\r$)/ { $0 = substr($0, 1, 50) "\r" substr($0, 51) } 1' "$data/medium.lst" \
        >"$data/medium.crs.lst"
# Every file in the same page-cache state, read back from disk: a file the
# script has just written would be timed in another.
for f in "$DENSE" "$DIDX" "$HEADERS" "$STRAY" "$WIDE" "$data/big.lst" "$data/big.idx" "$data/medium.lst" \
    "$data/medium.idx" "$data/small.lst" "$data/small.idx"; do
    read_back "$f"
done

# Crafted words: each next to a word of the same length that occurs nowhere.
crafted() { # name bytes-of-a-line-of-a
    [ -s "$data/$1" ] || head -c "$2" /dev/zero | tr '\0' a >"$data/$1"
}
crafted aline.txt 4000000
LONG_O="$(head -c 119999 /dev/zero | tr '\0' a)b"
ABSENT_O="$(head -c 120000 /dev/zero | tr '\0' c)"
if [ ! -s "$data/aline.idx" ]; then
    {
        printf 'INDEX date\r\n\r\n\r\n\r\n'
        cat "$data/aline.txt"
        printf '\r\n'
    } >"$data/aline.idx"
    # A listing whose one file has a name of 2 MiB: -x looks it up in the INDEX above.
    # The word is "a" for both: the first name fails against the line at its
    # last byte, the second at its second.
    {
        printf './d:\r\n-rw-r--r--   1 orvel       1234 Jan  2  1996 '
        head -c $((2 * 1024 * 1024 - 1)) /dev/zero | tr '\0' a
        printf 'b\r\n'
    } >"$data/longname.a.lst"
    {
        printf './d:\r\n-rw-r--r--   1 orvel       1234 Jan  2  1996 a'
        head -c $((2 * 1024 * 1024 - 1)) /dev/zero | tr '\0' c
        printf '\r\n'
    } >"$data/longname.c.lst"
fi


if want main; then
echo "same job: orvdex and the awk program agree on '$COMMON' (dense listing):" \
    "$(cmp -s <(ORVEL_LST=$DENSE "$O" "$COMMON" 2>/dev/null) <(mawk -v s="$COMMON" "$AWK_PROG" "$DENSE") && echo yes || echo NO)"
printf '\nmachine: %s cores; dense listing %s MB (%s entries), its INDEX %s MB; listing of 330 a directory %s MB (%s entries); paired medians of %s runs (awk and every entry: %s)\n\n' \
    "$(nproc)" "$(($(stat -c %s "$DENSE") / 1000000))" "$DENSE_ENTRIES" "$(($(stat -c %s "$DIDX") / 1000000))" \
    "$(($(stat -c %s "$data/big.lst") / 1000000))" "$ENTRIES" "$RUNS" "$SLOW_RUNS"

header
L="ORVEL_LST=$DENSE ORVEL_IDX=$DIDX"
for w in "$RARE" "$COMMON"; do
    row "orvdex $w" "<= 0.9" "$RUNS" "$L $O $w" "rg -F" "rg -F $w $DENSE"
    row "orvdex $w" "" "$RUNS" "$L $O $w" "ugrep -F" "ugrep -F $w $DENSE"
    row "orvdex $w" "" "$RUNS" "$L $O $w" "grep -F" "grep -F $w $DENSE"
    row "orvdex -x $w" "<= 2" "$RUNS" "$L $O -x $w" "orvdex $w" "$L $O $w"
    row "orvdex -o $w" "<= 0.9" "$RUNS" "$L $O -o $w" "rg -F on INDEX" "rg -F $w $DIDX"
done
row 'orvdex "" (every entry)' "<= 0.25" "$SLOW_RUNS" "$L $O ''" "awk" "mawk -v s= '$AWK_PROG' $DENSE"
row "orvdex $COMMON on 2 cores" "<= 1.0" "$RUNS" "$L taskset -c 0,1 $O $COMMON" "on 1 core (sequential)" "$L taskset -c 0 $O $COMMON"
row "orvdex $COMMON, headers only" "<= 1.0" "$RUNS" "ORVEL_LST=$HEADERS $O $COMMON" "grep -F" "grep -F $COMMON $HEADERS"
row "orvdex $COMMON, one stray CR" "<= 1.1" "$RUNS" "ORVEL_LST=$STRAY $O $COMMON" "orvdex, clean" "$L $O $COMMON"
row "orvdex $COMMON, every tenth size widened" "<= 1.05" "$RUNS" "ORVEL_LST=$WIDE $O $COMMON" "orvdex, clean" "$L $O $COMMON"
row "orvdex lib, every tenth size widened" "<= 1.05" "$RUNS" "ORVEL_LST=$WIDE $O lib" "orvdex, clean" "$L $O lib"
row "orvdex $COMMON, gzip copy" "<= 1.15" "$RUNS" "ORVEL_LST=$GZ $O $COMMON" "gzip -dc to /dev/null" "gzip -dc $GZ >/dev/null"
row "-o, 120,000-byte near-miss word, 4 MB line of a" "<= 2" "$RUNS" \
    "ORVEL_IDX=$data/aline.idx $O -o $LONG_O" "the same, absent word" "ORVEL_IDX=$data/aline.idx $O -o $ABSENT_O"
row "-x, 2 MiB name, 4 MB INDEX line of a" "<= 2" "$RUNS" \
    "ORVEL_LST=$data/longname.a.lst ORVEL_IDX=$data/aline.idx $O -x a" "the same, absent name" \
    "ORVEL_LST=$data/longname.c.lst ORVEL_IDX=$data/aline.idx $O -x a"

B="ORVEL_LST=$data/big.lst ORVEL_IDX=$data/big.idx"
printf '\nthe listing of about 330 entries a directory:\n\n'
header
for w in "$RARE" "$COMMON"; do
    row "orvdex $w" "<= 0.9" "$RUNS" "$B $O $w" "rg -F" "rg -F $w $data/big.lst"
    row "orvdex $w" "<= 0.6" "$RUNS" "$B $O $w" "grep -F" "grep -F $w $data/big.lst"
    row "orvdex $w" "<= 1.5" "$RUNS" "$B $O $w" "cat to /dev/null" "cat $data/big.lst >/dev/null"
    row "orvdex -o $w" "<= 0.9" "$RUNS" "$B $O -o $w" "grep -F on INDEX" "grep -F $w $data/big.idx"
done
row 'orvdex "" (every entry)' "<= 0.25" "$SLOW_RUNS" "$B $O ''" "awk" "mawk -v s= '$AWK_PROG' $data/big.lst"

fi

want memory || exit 0
g++ -O2 -std=c++20 bench/peak_memory.cpp -o build-bench/peak_memory
ON_CORES=
mem() { # the worst peaks, in KiB, over the modes on one listing and INDEX: "private file"
    local lst=$1 idx=$2 anon=0 file=0 a f mode
    for mode in plain short x o every; do
        case $mode in
        plain) set -- "$COMMON" ;;
        short) set -- -s "$COMMON" ;;
        x) set -- -x "$COMMON" ;;
        o) set -- -o "$COMMON" ;;
        every) set -- "" ;;
        esac
        read -r a f < <(ORVEL_LST=$lst ORVEL_IDX=$idx build-bench/peak_memory $ON_CORES "$ORVDEX" "$@")
        [ "$a" -gt "$anon" ] && anon=$a
        [ "$f" -gt "$file" ] && file=$f
    done
    echo "$anon KiB private, $file KiB of file pages"
}
printf '
peak memory of orvdex, sampled every 200 us (worst of search, -s, -x, -o, every entry; targets: private <= 16384 KiB, mapped file pages and the binary <= 65536 KiB or the listing'"'"'s size, the larger):\n'
printf '  %s: %s\n' \
    "$(($(stat -c %s "$data/small.lst") / 1000000)) MB" "$(mem "$data/small.lst" "$data/small.idx")" \
    "$(($(stat -c %s "$data/medium.lst") / 1000000)) MB" "$(mem "$data/medium.lst" "$data/medium.idx")" \
    "$(($(stat -c %s "$data/medium.crs.lst") / 1000000)) MB, a CR inside every line" \
    "$(mem "$data/medium.crs.lst" "$data/medium.idx")" \
    "$(($(stat -c %s "$data/medium.crs.lst") / 1000000)) MB, a CR inside every line, 2 cores" \
    "$(ON_CORES="taskset -c 0,1" mem "$data/medium.crs.lst" "$data/medium.idx")" \
    "$(($(stat -c %s "$data/big.lst") / 1000000)) MB" "$(mem "$data/big.lst" "$data/big.idx")" \
    "$(($(stat -c %s "$DENSE") / 1000000)) MB (dense)" "$(mem "$DENSE" "$DIDX")" \
    "$(($(stat -c %s "$DENSE") / 1000000)) MB (dense, 2 cores)" "$(ON_CORES="taskset -c 0,1" mem "$DENSE" "$DIDX")" \
    "$(($(stat -c %s "$DENSE") / 1000000)) MB (dense, 1 core)" "$(ON_CORES="taskset -c 0" mem "$DENSE" "$DIDX")"
