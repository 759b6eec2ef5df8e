#!/usr/bin/env bash
# CI's 64-bit ARM stage: cross-builds orvdex for aarch64 (the `aarch64`
# preset) warning-free and runs the whole suite under qemu-user: the unit
# tests through the emulator CMake is given, the end-to-end and shell tests
# through binfmt_misc (they start the ARM binary themselves). Then the
# end-to-end tests at each width an ARM processor has, and the reader's unit
# tests once more on 64 KiB pages.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)
started=$SECONDS

bash scripts/install-build-deps.sh aarch64

# An ARM program started by a test (exec, not the emulator's command line)
# needs the kernel to hand it to qemu. The handler's F flag opens qemu once,
# here, so it serves in any mount namespace.
binfmt=/proc/sys/fs/binfmt_misc
handled() { grep -qx enabled "$binfmt/qemu-aarch64" 2>/dev/null; }
if ! handled; then
    [ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || true
    if [ -e "$binfmt/register" ]; then
        magic='\x7f\x45\x4c\x46\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
        mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
        printf ':qemu-aarch64:M::%s:%s:%s:F' "$magic" "$mask" "$(command -v qemu-aarch64-static)" \
            >"$binfmt/register" 2>/dev/null || true
    fi
fi
emulator=("$(command -v qemu-aarch64-static)" -L /)
if handled; then
    registered=yes
else
    # Without it the end-to-end tests start the binary through the emulator;
    # the shell tests, which start it themselves, cannot run.
    echo "NOTE: qemu-aarch64 could not be registered with binfmt_misc (that needs root and"
    echo "the binfmt_misc file system): the shell tests do not run; the end-to-end tests"
    echo "start the ARM binary through qemu-aarch64-static."
    registered=no
    export ORVDEX_TEST_WRAPPER="${emulator[*]}"
fi

echo "-- build"
cmake --preset aarch64 >/dev/null
cmake --build --preset aarch64 -j "$jobs"
aarch64-linux-gnu-readelf -h build-aarch64/orvdex | grep -q 'Machine:.*AArch64' || {
    echo "build-aarch64/orvdex is not an aarch64 program" >&2
    exit 1
}

echo "-- the whole suite under qemu"
if [ "$registered" = yes ]; then
    ctest --preset aarch64 -j "$jobs"
else
    ctest --preset aarch64 -j "$jobs" -E '^(doc_examples|shell_completions|install_rules|loaded_libraries)$'
fi

echo "-- the end-to-end tests at each width of the line filter"
for w in $(bash scripts/widths.sh build-aarch64/orvdex "${emulator[@]}"); do
    echo "-- $w"
    ORVDEX_FORCE_WIDTH=$w "${emulator[@]}" build-aarch64/tests/orvdex_e2e_tests --gtest_brief=1
done

echo "-- the reader's unit tests on 64 KiB pages"
# Shards in parallel: the section tests are many and qemu is slow.
pids=()
for ((i = 0; i < jobs; i++)); do
    GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$i \
        qemu-aarch64-static -p 65536 -L / build-aarch64/tests/orvdex_unit_tests --gtest_brief=1 \
        --gtest_filter='TextReader.*:LineFilter.*:ScanPathsOnSamples.*:Seeds/ScanPaths.*' \
        >"build-aarch64/pages-64k-$i.log" 2>&1 &
    pids+=($!)
done
failed=0
for ((i = 0; i < jobs; i++)); do
    wait "${pids[$i]}" || { failed=1; cat "build-aarch64/pages-64k-$i.log"; }
done
[ "$failed" -eq 0 ] || exit 1
grep -h 'tests ran\|PASSED' build-aarch64/pages-64k-*.log | sort | uniq -c

echo "-- the aarch64 stage took $((SECONDS - started)) s"
