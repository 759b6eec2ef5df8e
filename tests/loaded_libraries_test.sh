#!/usr/bin/env bash
# The archive library is loaded only by a run that meets a .Z copy: a run on
# plain text, or on the formats with their own libraries (a zip's file is
# unpacked by those), never pays for it. Arguments: the built binary, the
# fixtures folder.
set -u
orvdex=$1 fixtures=$2
failures=0
loads() { # listing: prints the shared objects the run opened
    LD_DEBUG=files ORVEL_LST=$1 "$orvdex" edit 2>&1 >/dev/null | sed -n 's/.*file=\([^ ]*\).*\[0\];  needed by.*/\1/p; s/.*file=\([^ ]*\).*\[0\];  dynamically loaded by.*/\1/p'
}
for f in basic.lst packed/basic.lst.gz packed/basic.lst.bz2 packed/basic.lst.xz packed/basic.lst.zst \
    packed/basic.lst.zip; do
    if loads "$fixtures/$f" | grep -q archive; then
        echo "$f: the archive library was loaded"
        failures=$((failures + 1))
    fi
done
for f in packed/basic.lst.Z; do
    if ! loads "$fixtures/$f" | grep -q '^libarchive'; then
        echo "$f: the archive library was not loaded"
        failures=$((failures + 1))
    fi
done
[ $failures -eq 0 ] && echo "loaded libraries: as expected"
exit $((failures > 0))
