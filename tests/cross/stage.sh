#!/usr/bin/env bash
# CI's stage for another processor: cross-builds orvdex with the preset of that
# name (aarch64, armhf, i686) warning-free and runs the whole suite: natively
# where this kernel runs the programs (i686 on a 64-bit x86 kernel), else under
# qemu-user, the unit tests through the emulator CMake is given and the
# end-to-end and shell tests through binfmt_misc (they start the binary
# themselves). Then the end-to-end tests at each width the processor has, and
# on aarch64 the reader's unit tests once more on 64 KiB pages.
#
#   tests/cross/stage.sh aarch64|armhf|i686
set -euo pipefail
cd "$(dirname "$0")/../.."
arch=${1:?usage: tests/cross/stage.sh aarch64|armhf|i686}
jobs=$(nproc)
started=$SECONDS
build=build-$arch

# Each processor's compiler, emulator, ELF machine, and the binfmt_misc magic
# and mask of its programs.
case $arch in
aarch64)
    cc=aarch64-linux-gnu-gcc qemu=qemu-aarch64 machine='AArch64'
    magic='\x7f\x45\x4c\x46\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
    mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    ;;
armhf)
    cc=arm-linux-gnueabihf-gcc qemu=qemu-arm machine='ARM$'
    magic='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x28\x00'
    mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    ;;
i686)
    cc=i686-linux-gnu-gcc qemu=qemu-i386 machine='Intel 80386'
    magic='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
    mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    ;;
*)
    echo "tests/cross/stage.sh: no stage '$arch' (aarch64, armhf, i686)" >&2
    exit 2
    ;;
esac

bash scripts/install-build-deps.sh "$arch"

# Whether this kernel runs the processor's programs itself.
probe=$(mktemp)
trap 'rm -f "$probe"' EXIT
echo 'int main(void) { return 0; }' | $cc -x c - -o "$probe"
native=no
if [ "$arch" = i686 ] && "$probe" 2>/dev/null && ! grep -qx enabled "/proc/sys/fs/binfmt_misc/$qemu" 2>/dev/null; then
    native=yes
fi

emulator=()
registered=yes
if [ "$native" = no ]; then
    [ "$arch" = i686 ] && export ORVDEX_I686_EMULATE=1
    # A program started by a test (exec, not the emulator's command line)
    # needs the kernel to hand it to qemu. The handler's F flag opens qemu
    # once, here, so it serves in any mount namespace.
    binfmt=/proc/sys/fs/binfmt_misc
    handled() { grep -qx enabled "$binfmt/$qemu" 2>/dev/null; }
    if ! handled; then
        [ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || true
        [ -e "$binfmt/register" ] &&
            printf ':%s:M::%s:%s:%s:F' "$qemu" "$magic" "$mask" "$(command -v "$qemu-static")" \
                >"$binfmt/register" 2>/dev/null || true
    fi
    emulator=("$(command -v "$qemu-static")" -L /)
    if ! handled; then
        # Without it the end-to-end tests start the binary through the
        # emulator; the shell tests, which start it themselves, cannot run.
        echo "NOTE: $qemu could not be registered with binfmt_misc (that needs root and the"
        echo "binfmt_misc file system): the shell tests do not run; the end-to-end tests"
        echo "start the program through $qemu-static."
        registered=no
        export ORVDEX_TEST_WRAPPER="${emulator[*]}"
    fi
fi
echo "-- $arch: native=$native, binfmt_misc=$registered"

echo "-- build"
cmake --preset "$arch" >/dev/null
cmake --build --preset "$arch" -j "$jobs"
readelf -h "$build/orvdex" | grep -q "Machine:.*$machine" || {
    echo "$build/orvdex is not an $arch program" >&2
    exit 1
}

echo "-- the whole suite"
if [ "$registered" = yes ]; then
    ctest --preset "$arch" -j "$jobs"
else
    ctest --preset "$arch" -j "$jobs" -E '^(doc_examples|shell_completions|install_rules|loaded_libraries)$'
fi

echo "-- the end-to-end tests at each width of the line filter"
for w in $(bash scripts/widths.sh "$build/orvdex" "${emulator[@]}"); do
    echo "-- $w"
    ORVDEX_FORCE_WIDTH=$w "${emulator[@]}" "$build/tests/orvdex_e2e_tests" --gtest_brief=1
done

if [ "$arch" = aarch64 ]; then
    echo "-- the reader's unit tests on 64 KiB pages"
    # Shards in parallel: the section tests are many and qemu is slow.
    pids=()
    for ((i = 0; i < jobs; i++)); do
        GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$i \
            qemu-aarch64-static -p 65536 -L / "$build/tests/orvdex_unit_tests" --gtest_brief=1 \
            --gtest_filter='TextReader.*:LineFilter.*:ScanPathsOnSamples.*:Seeds/ScanPaths.*' \
            >"$build/pages-64k-$i.log" 2>&1 &
        pids+=($!)
    done
    failed=0
    for ((i = 0; i < jobs; i++)); do
        wait "${pids[$i]}" || { failed=1; cat "$build/pages-64k-$i.log"; }
    done
    [ "$failed" -eq 0 ] || exit 1
    grep -h 'tests ran\|PASSED' "$build"/pages-64k-*.log | sort | uniq -c
fi

echo "-- the $arch stage took $((SECONDS - started)) s"
