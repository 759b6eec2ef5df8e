#!/usr/bin/env bash
# `cmake --install` puts the program, its manual page, its completion, and its
# copyright and changelog in place, and nothing else.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
got=$(cd "$prefix" && find . -type f | sort)
want=$(printf '%s\n' ./bin/orvdex ./share/bash-completion/completions/orvdex \
    ./share/doc/orvdex/changelog.gz ./share/doc/orvdex/copyright \
    ./share/fish/vendor_completions.d/orvdex.fish ./share/man/man1/orvdex.1.gz \
    ./share/zsh/vendor-completions/_orvdex)
if [[ $got != "$want" ]]; then
    printf 'installed:\n%s\nwanted:\n%s\n' "$got" "$want"
    exit 1
fi
[[ -x $prefix/bin/orvdex ]] || { echo "bin/orvdex is not executable"; exit 1; }
"$prefix/bin/orvdex" -h 2>&1 | grep -q "searches for a filename" || { echo "installed orvdex -h"; exit 1; }
echo "install rules: ok"
