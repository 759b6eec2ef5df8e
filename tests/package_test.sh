#!/usr/bin/env bash
# Builds the Debian package, installs it on this machine, checks that orvdex runs
# from PATH and that man finds its page, and removes it again. Needs root.
set -eu
build=$1
(cd "$build" && rm -f orvdex_*.deb && cpack -G DEB >/dev/null)
deb=$(ls "$build"/orvdex_*.deb)
if dpkg -s orvdex >/dev/null 2>&1; then
    echo "orvdex is installed already: not touching it"
    exit 1
fi
trap 'dpkg -r orvdex >/dev/null 2>&1 || true' EXIT
dpkg -i "$deb" >/dev/null
[[ $(command -v orvdex) == /usr/bin/orvdex ]] || { echo "orvdex is not on PATH"; exit 1; }
status=0
help=$(orvdex -h 2>&1) || status=$?
[[ $status == 255 && $help == *"searches for a filename"* ]] || { echo "orvdex -h: status $status"; exit 1; }
[[ $(man -w orvdex) == /usr/share/man/man1/orvdex.1* ]] || { echo "man -w orvdex: $(man -w orvdex 2>&1)"; exit 1; }
[[ -f /usr/share/bash-completion/completions/orvdex ]] || { echo "no completion file"; exit 1; }
dpkg -r orvdex >/dev/null
[[ ! -e /usr/bin/orvdex ]] || { echo "dpkg -r left /usr/bin/orvdex"; exit 1; }
echo "package: ok ($(basename "$deb"))"
