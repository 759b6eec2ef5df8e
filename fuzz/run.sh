#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for SECONDS (default 60); fails on
# any finding. The corpora grow in build-fuzz/corpus/, findings go to
# build-fuzz/findings/ (FUZZ_BUILD= names another build folder).
#
#   fuzz/run.sh 60
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${FUZZ_BUILD:-build-fuzz}

if ! command -v clang++ >/dev/null ||
    ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev >/dev/null
fi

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
for args in "edit" "-x edit" "-s zevo" "-l" "-h" "-d editors" "-o zevo" "-q" "-- -x" "-xp zevo" "-sd ." "a b"; do
    n=$((n + 1))
    { printf '\3'; printf '%s' "$args" | tr ' ' '\0'; } >"$seeds/fuzz_command_line/seed$n"
done

status=0
for target in fuzz_command_line fuzz_listing_scan fuzz_index_line_search; do
    corpus=$build/corpus/$target findings=$build/findings/$target
    mkdir -p "$corpus" "$findings"
    echo "== $target, $seconds s"
    if ! "$build/fuzz/$target" "$corpus" "$seeds/$target" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" \
        >"$build/$target.log" 2>&1; then
        echo "$target found a fault:"
        tail -n 40 "$build/$target.log"
        status=1
    fi
    grep -E '^stat::(number_of_executed_units|new_units_added)|cov: ' "$build/$target.log" | tail -n 3
done
exit $status
