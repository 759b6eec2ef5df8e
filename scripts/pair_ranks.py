#!/usr/bin/env python3
"""Prints the filter's table of how often each pair of name bytes stands in a
listing (kPairRank in src/text/filter/filter_spec.cpp): 8 log2 of the pair's
count in 2^24 bytes (0: never seen), over the first 2^24 bytes of LISTING.

    scripts/pair_ranks.py LISTING
"""
import math
import sys

SYMBOLS = b"abcdefghijklmnopqrstuvwxyz0123456789._-"
SAMPLE = 1 << 24


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        text = f.read(SAMPLE)
    scale = SAMPLE / len(text)
    ranks = []
    for a in SYMBOLS:
        for b in SYMBOLS:
            n = text.count(bytes([a, b])) * scale
            ranks.append(0 if n < 1 else max(1, min(255, round(8 * math.log2(n)))))
    print(",".join(str(r) for r in ranks))


main()
