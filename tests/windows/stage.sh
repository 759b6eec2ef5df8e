#!/usr/bin/env bash
# CI's Windows stage: cross-builds orvdex.exe with Debian's MinGW-w64 (the
# `windows` preset), checks that it needs the system's DLLs alone, runs the
# unit tests under wine through ctest, the end-to-end tests against the .exe
# through the Linux build's harness, compares the two builds, and packs the
# ZIP. Needs the Linux build in build/ (its orvdex and end-to-end tests).
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)

bash scripts/install-build-deps.sh windows

# One wine prefix and one wineserver for the whole stage: a server started
# and stopped by each run made the suite fail now and then.
export WINEPREFIX=$PWD/build-windows/wine WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wineserver -p || true # already running for this prefix
trap 'wineserver -k || true' EXIT
# The prefix's services start here, their output to /dev/null: started by a
# test instead, they would hold its output open and ctest would wait on it.
wineboot -i >/dev/null 2>&1

echo "-- build"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

echo "-- the DLLs orvdex.exe needs: the system's alone"
dlls=$(x86_64-w64-mingw32-objdump -p build-windows/orvdex.exe | sed -n 's/^\s*DLL Name: //p')
echo "$dlls"
if echo "$dlls" | grep -viqE '^(kernel32|msvcrt|ucrtbase|advapi32|user32|shell32|ntdll|api-ms-win-[a-z0-9-]+)\.dll$'; then
    echo "orvdex.exe needs a DLL that is not the system's" >&2
    exit 1
fi

echo "-- unit tests under wine"
ctest --preset windows -j "$jobs"

echo "-- end-to-end tests against orvdex.exe"
export ORVDEX_WINE_RETRIES=$PWD/build-windows/wine-retries.txt
rm -f "$ORVDEX_WINE_RETRIES"
ORVDEX_TEST_SYSTEM=windows ORVDEX_TEST_BINARY=$PWD/build-windows/orvdex.exe \
    ORVDEX_TEST_WRAPPER="bash $PWD/tests/windows/run_exe.sh" \
    ORVDEX_TEST_WRAPPER_ENV="HOME PATH WINEPREFIX WINEDEBUG ORVDEX_WINE_RETRIES" \
    build/tests/orvdex_e2e_tests --gtest_brief=1

echo "-- the Linux and the Windows builds compared"
# The examples and a generated listing of about 200 MB, and their gzip
# copies, in every mode; wine has no /dev/stdin.
LISTINGS="examples generated" CORES=all WIDTHS=- STDIN=no bash scripts/compare_builds.sh \
    build/orvdex "bash tests/windows/run_exe.sh build-windows/orvdex.exe" build-windows/compare
if [ -s "$ORVDEX_WINE_RETRIES" ]; then
    echo "wine failed to start the .exe $(wc -l <"$ORVDEX_WINE_RETRIES") times; each run was run again:"
    cat "$ORVDEX_WINE_RETRIES"
fi

echo "-- the ZIP"
(cd build-windows && cpack -G ZIP >/dev/null)
zip=$(ls build-windows/orvdex-*-windows-x86_64.zip)
python3 - "$zip" <<'PY'
import sys, zipfile
names = sorted(n.split("/", 1)[1] for n in zipfile.ZipFile(sys.argv[1]).namelist())
print(sys.argv[1], names)
assert names == ["README.txt", "orvdex.exe", "orvdex.txt"], names
PY
