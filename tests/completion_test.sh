#!/usr/bin/env bash
# Drives the bash completion as bash does: COMP_WORDS, COMP_CWORD, the function
# that `complete -p` names, and COMPREPLY. Arguments: the built binary's folder,
# the completion file, the examples folder.
set -u
bin_dir=$1 completion=$2 examples=$3
PATH=$bin_dir:$PATH
export ORVEL_LST=$examples/_dir.lst
source "$completion"
failures=0

registered=$(complete -p orvdex)
[[ $registered == "complete -F _orvdex orvdex" ]] || { echo "complete -p: $registered"; failures=$((failures + 1)); }
func=${registered#complete -F }
func=${func%% *}

expect() { # "words..." expected-replies...
    local line=$1
    shift
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    "$func"
    local got="${COMPREPLY[*]}" want="$*"
    if [[ $got != "$want" ]]; then
        echo "completing '$line': got '$got', want '$want'"
        failures=$((failures + 1))
    fi
}

expect "orvdex -" -h -s -x -l -d -o -p
expect "orvdex -x" -x
expect "orvdex -d edit" editors/
expect "orvdex -d editors/" editors/dos editors/win
expect "orvdex -xd games/" games/arcade games/board
expect "orvdex -d -p /p" /pc /pc/
expect "orvdex -d zev" zevo
expect "orvdex -d ." .
expect "orvdex -d /pc/editors/w" /pc/editors/win
expect "orvdex edit" # a search string is not completed
expect "orvdex -d editors x"
expect "orvdex -l x"

# One level at a time: a directory with directories under it ends in "/", and
# a lone such reply takes no space after it.
compopt() { COMPOPT_ARGS="$1 $2"; }
tmp=$(mktemp -d)
printf './set0000:\n./set0000/a:\n./set0000/a/b:\n./set0000/c:\n./set0001:\n./set0002/x/y:\n' >"$tmp/levels"
levels() { # word replies...
    COMPOPT_ARGS=
    ORVEL_LST=$tmp/levels expect "$@"
}
levels "orvdex -d " /pc /pc/ . set0000/ set0001 set0002/
levels "orvdex -d set" set0000/ set0001 set0002/
levels "orvdex -d set0000/" set0000/a/ set0000/c
levels "orvdex -d set0000/a/" set0000/a/b
levels "orvdex -d set0002" set0002/
[[ $COMPOPT_ARGS == "-o nospace" ]] || { echo "set0002/: compopt '$COMPOPT_ARGS'"; failures=$((failures + 1)); }
levels "orvdex -d set0000/c" set0000/c
[[ -z $COMPOPT_ARGS ]] || { echo "set0000/c: compopt '$COMPOPT_ARGS'"; failures=$((failures + 1)); }
levels "orvdex -d /pc/" /pc/set0000/ /pc/set0001 /pc/set0002/
levels "orvdex -d /pc" /pc/
levels "orvdex -d /pc/set0000/a" /pc/set0000/a/
unset -f compopt
rm -rf "$tmp"

# Names from the listing are plain text: nothing in them is run or expanded.
tmp=$(mktemp -d)
printf './$(touch %s/ran):\n./`touch %s/ran2`:\n./*:\n' "$tmp" "$tmp" >"$tmp/lst"
ORVEL_LST=$tmp/lst expect "orvdex -d ./" 
ORVEL_LST=$tmp/lst expect "orvdex -d \$" "\$(touch"
[[ -e $tmp/ran || -e $tmp/ran2 ]] && { echo "completion ran a command from the listing"; failures=$((failures + 1)); }
ORVEL_LST=$tmp/lst expect "orvdex -d *" "*"
ORVEL_LST=$tmp/lst expect "orvdex -d \\" # a backslash is matched as itself

# A listing of many directories: every name, once.
awk 'BEGIN { for (i = 0; i < 20000; i++) printf "./d%05d:\ntotal 0\n\n", i }' >"$tmp/many"
ORVEL_LST=$tmp/many expect "orvdex -d d1999" d19990 d19991 d19992 d19993 d19994 d19995 d19996 \
    d19997 d19998 d19999
read -r -a COMP_WORDS <<<"orvdex -d"
COMP_WORDS+=("")
COMP_CWORD=2
ORVEL_LST=$tmp/many "$func"
[[ ${#COMPREPLY[@]} == 20003 ]] || { echo "all of many: ${#COMPREPLY[@]} replies"; failures=$((failures + 1)); }
rm -rf "$tmp"

echo "$failures failed"
[[ $failures == 0 ]]
