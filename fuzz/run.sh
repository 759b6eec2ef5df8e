#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for SECONDS (default 60), the two
# that compare the ways of reading once at each vector width this machine has;
# fails on any finding. The corpora grow in build-fuzz/corpus/, findings go to
# build-fuzz/findings/ (FUZZ_BUILD= names another build folder).
#
#   fuzz/run.sh 60
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${FUZZ_BUILD:-build-fuzz}

bash scripts/install-build-deps.sh fuzz

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DORVDEX_FUZZ=ON -DORVDEX_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

# Seeds from the sample files and the test fixtures, in each target's input form.
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{fuzz_command_line,fuzz_listing_scan,fuzz_index_line_search}
n=0
for lst in examples/_dir.lst tests/fixtures/basic.lst; do
    idx=${lst%/*}/INDEX
    [ -f "$idx" ] || idx=tests/fixtures/basic.idx
    for opts in "" s x sx d dp l p xp; do
        for word in edit zevo Zevo . editors/dos ""; do
            n=$((n + 1))
            { printf '%s\n%s\n' "$opts" "$word"; cat "$lst"; printf '\0INDEX\0'; cat "$idx"; } \
                >"$seeds/fuzz_listing_scan/seed$n"
        done
    done
    for word in edit zevo110 Date "" x; do
        n=$((n + 1))
        { printf '%s\n' "$word"; cat "$idx"; } >"$seeds/fuzz_index_line_search/seed$n"
    done
done
# Every compressed fixture as the listing part (each format, copies of an
# empty file, the damaged ones, the zip layouts), and streams one after another.
cat tests/fixtures/packed/basic.lst.bz2 tests/fixtures/packed/basic.lst.bz2 >"$seeds/two.bz2"
cat tests/fixtures/packed/basic.lst.zst tests/fixtures/packed/basic.lst.xz >"$seeds/mixed.zst"
for packed in tests/fixtures/packed/*.{gz,bz2,xz,zst,Z,zip} "$seeds"/two.bz2 "$seeds"/mixed.zst; do
    # Megabytes of text from a few bytes would slow every run that mutates it.
    [[ $packed == */large_window.zst ]] && continue
    for opts in "" x d; do
        n=$((n + 1))
        { printf '%s\nedit\n' "$opts"; cat "$packed"; printf '\0INDEX\0'; cat tests/fixtures/basic.idx; } \
            >"$seeds/fuzz_listing_scan/seed$n"
    done
done
for args in "edit" "-x edit" "-s zevo" "-l" "-h" "-d editors" "-o zevo" "-q" "-- -x" "-xp zevo" "-sd ." "a b"; do
    n=$((n + 1))
    { printf '\3'; printf '%s' "$args" | tr ' ' '\0'; } >"$seeds/fuzz_command_line/seed$n"
done

# The widths the filter can be held to here (the targets run the program
# in-process and keep what it says, so a width it lacks would be fuzzed to no purpose).
mapfile -t widths < <(bash scripts/widths.sh "$build/orvdex")
echo "== widths: ${widths[*]}"

status=0
run_target() { # target width
    local target=$1 width=$2 corpus=$build/corpus/$1 findings=$build/findings/$1
    mkdir -p "$corpus" "$findings"
    echo "== $target${width:+ at $width}, $seconds s"
    if ! ORVDEX_FORCE_WIDTH=$width "$build/fuzz/$target" "$corpus" "$seeds/$target" \
        -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$findings/" >"$build/$target.log" 2>&1; then
        echo "$target found a fault:"
        tail -n 40 "$build/$target.log"
        status=1
    fi
    grep -E '^stat::(number_of_executed_units|new_units_added)|cov: ' "$build/$target.log" | tail -n 3
}
run_target fuzz_command_line ""
for target in fuzz_listing_scan fuzz_index_line_search; do
    for w in "${widths[@]}"; do
        run_target "$target" "$w"
    done
done
exit $status
