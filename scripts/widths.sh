#!/usr/bin/env bash
# Prints, one a line, the vector widths of the line filter that a built orvdex
# accepts here: each width it knows, but those it refuses as not on this
# machine (ORVDEX_FORCE_WIDTH). Every script that runs something at each width
# asks this one.
#
#   scripts/widths.sh build/orvdex [RUNNER...]   # RUNNER: e.g. qemu-aarch64-static -L /
set -uo pipefail
binary=$1
shift
# The names the program knows are the ones its refusal does not name.
for w in portable sse2 avx2 neon; do
    refusal=$(ORVDEX_FORCE_WIDTH=$w "$@" "$binary" x 2>&1 </dev/null)
    [[ $refusal == *"no such width"* ]] || echo "$w"
done
