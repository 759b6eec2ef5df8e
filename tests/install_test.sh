#!/usr/bin/env bash
# `cmake --install` puts the program, its manual page, its completions, and
# its copyright and changelog in place, and nothing else. And after an
# install at each prefix (/usr, as the package installs; /usr/local, cmake's
# default; ~/.local), bash, zsh and fish, each started as a login shell with
# a clean environment, find the completion: by default, or with the one line
# the README gives for a shell that does not look there. /usr and /usr/local
# are installed into in a mount namespace of the test's own, over the real
# ones, which needs root: elsewhere those rows are left out, and said so.
# Argument: the build folder.
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
got=$(cd "$prefix" && find . -type f | sort)
want=$(printf '%s\n' ./bin/orvdex ./share/bash-completion/completions/orvdex \
    ./share/doc/orvdex/changelog.gz ./share/doc/orvdex/copyright \
    ./share/fish/vendor_completions.d/orvdex.fish ./share/man/man1/orvdex.1.gz \
    ./share/zsh/site-functions/_orvdex)
if [[ $got != "$want" ]]; then
    printf 'installed:\n%s\nwanted:\n%s\n' "$got" "$want"
    exit 1
fi
[[ -x $prefix/bin/orvdex ]] || { echo "bin/orvdex is not executable"; exit 1; }
"$prefix/bin/orvdex" -h 2>&1 | grep -q "searches for a filename" || { echo "installed orvdex -h"; exit 1; }

# The README's lines for a prefix a shell does not read by default.
zsh_line='fpath=(~/.local/share/zsh/site-functions $fpath)'
fish_line='set -p fish_complete_path /usr/local/share/fish/vendor_completions.d'

# Whether `shell`, a login shell in a clean environment with HOME and the
# install's bin on its PATH, offers orvdex's option letters.
offers() { # shell home bin
    local -a env=(env -i "HOME=$2" "PATH=$3:/usr/bin:/bin" TERM=dumb)
    case $1 in
    bash) "${env[@]}" bash -l -i -c '__load_completion orvdex; COMP_LINE="orvdex -"
              COMP_POINT=8; _orvdex orvdex -; [[ " ${COMPREPLY[*]} " == *" -d "* ]]' ;;
    zsh) "${env[@]}" zsh -l -i -c 'autoload -U compinit; compinit -u; [[ -n $_comps[orvdex] ]]' ;;
    fish) "${env[@]}" fish -l -c 'complete -C "orvdex -"' | grep -q -- '^-d' ;;
    esac
} >/dev/null 2>&1

# Each shell at one prefix, its home made for the case (with the README's
# line where it needs one); the failures counted in $tmp/failures.
check_prefix() { # prefix
    local shell home
    for shell in bash zsh fish; do
        home=$tmp/home-$shell
        rm -rf "$home" && mkdir -p "$home/.config/fish"
        [[ $1 == "$tmp/home-$shell/.local" ]] && cmake --install "$build" --prefix "$1" >/dev/null
        case $shell:$1 in
        zsh:*/.local) echo "$zsh_line" >"$home/.zshrc" ;;
        fish:/usr/local) echo "$fish_line" >"$home/.config/fish/config.fish" ;;
        esac
        if offers "$shell" "$home" "$1/bin"; then
            echo "$shell, installed at $1: found"
        else
            echo "$shell, installed at $1: NOT FOUND"
            echo x >>"$tmp/failures"
        fi
    done
}
: >"$tmp/failures"
for shell in bash zsh fish; do
    mkdir -p "$tmp/home-$shell"
done
# ~/.local, each shell in the home that holds it.
for shell in bash zsh fish; do
    home=$tmp/home-$shell
    rm -rf "$home" && mkdir -p "$home/.config/fish"
    cmake --install "$build" --prefix "$home/.local" >/dev/null
    [[ $shell == zsh ]] && echo "$zsh_line" >"$home/.zshrc"
    if offers "$shell" "$home" "$home/.local/bin"; then
        echo "$shell, installed at ~/.local: found"
    else
        echo "$shell, installed at ~/.local: NOT FOUND"
        echo x >>"$tmp/failures"
    fi
done
# /usr and /usr/local, each over the real one in a mount namespace.
if [[ $(id -u) == 0 ]] && unshare -m true 2>/dev/null; then
    for system in /usr /usr/local; do
        mkdir -p "$tmp/upper$system" "$tmp/work$system"
        unshare -m bash -c '
            set -e
            mount -t overlay overlay -o "lowerdir=$1,upperdir=$2,workdir=$3" "$1"
            cmake --install "$4" --prefix "$1" >/dev/null
            source "$5"
            check_prefix "$1"' install "$system" "$tmp/upper$system" "$tmp/work$system" "$build" \
            <(declare -p tmp zsh_line fish_line build; declare -f offers check_prefix) ||
            echo x >>"$tmp/failures"
    done
else
    echo "install rules: the rows for /usr and /usr/local need root and a mount namespace: left out"
fi
failures=$(wc -l <"$tmp/failures")
[[ $failures == 0 ]] || { echo "install rules: $failures shells did not find the completion"; exit 1; }
echo "install rules: ok"
