#!/usr/bin/env bash
# The manual page renders without a warning under groff and mandoc's lint.
set -u
page=$1
if ! command -v groff >/dev/null || ! command -v mandoc >/dev/null; then
    echo "groff or mandoc missing: skipped"
    exit 77
fi
warnings=$( { groff -man -ww -Tutf8 "$page" >/dev/null; } 2>&1; mandoc -Tlint "$page" 2>&1)
if [[ -n $warnings ]]; then
    echo "$warnings"
    exit 1
fi
echo "manual page: no warnings"
