#!/usr/bin/env bash
# Builds the Debian package and checks it without installing it: lintian must
# report nothing, the package must hold what it should, and the binary, the
# manual page and the completion are tried from an unpacked copy. The running
# system is never touched, whether or not orvdex is installed on it.
set -eu
build=$(cd "$1" && pwd)
cd "$(dirname "$0")/.."
(cd "$build" && rm -f orvdex_*.deb && cpack -G DEB >/dev/null 2>&1)
deb=$(ls "$build"/orvdex_*.deb)
fail() {
    echo "package: $*"
    exit 1
}

# Root gets a notice on standard error that is not a finding.
if ! lintian --fail-on error,warning "$deb" 2>/dev/null; then
    fail "lintian finds faults"
fi

[[ $(dpkg-deb -f "$deb" Recommends) == bash-completion ]] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libarchive13 libbz2-1.0 liblzma5 libzstd1 zlib1g; do
    [[ $depends == *"$lib"* ]] || fail "Depends: $depends (no $lib)"
done
got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
want=$(printf '%s\n' ./usr/bin/orvdex ./usr/share/bash-completion/completions/orvdex \
    ./usr/share/doc/orvdex/changelog.gz ./usr/share/doc/orvdex/copyright \
    ./usr/share/fish/vendor_completions.d/orvdex.fish ./usr/share/man/man1/orvdex.1.gz \
    ./usr/share/zsh/vendor-completions/_orvdex)
[[ $got == "$want" ]] || fail "holds:"$'\n'"$got"$'\n'"wanted:"$'\n'"$want"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
status=0
help=$("$root/usr/bin/orvdex" -h 2>&1) || status=$?
[[ $status == 255 && $help == *"searches for a filename"* ]] || fail "orvdex -h: status $status"
out=$(ORVEL_LST=examples/_dir.lst "$root/usr/bin/orvdex" zevo110 2>/dev/null) || true
[[ $out == "/pc/zevo/zevo110.zip"* ]] || fail "orvdex zevo110: $out"
page=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/orvdex.1.gz" 2>&1) || fail "man: $page"
[[ $page == *"ORVEL_LST"* ]] || fail "the manual page does not read"
(
    source "$root/usr/share/bash-completion/completions/orvdex"
    COMP_LINE="orvdex -" COMP_POINT=8
    _orvdex orvdex -
    [[ ${COMPREPLY[*]} == "-h -s -x -l -d -o -p" ]]
) || fail "completion"
echo "package: ok ($(basename "$deb"))"
