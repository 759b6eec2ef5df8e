#!/usr/bin/env bash
# The completions of bash, zsh and fish, each in its own shell, on the same
# cases: the same words typed give the same directories. bash is driven as
# bash does it (COMP_WORDS, COMP_CWORD, the function `complete -p` names,
# COMPREPLY), zsh through zpty in an interactive zsh, fish through its own
# `complete -C`. Arguments: the built binary's folder, the folder of the
# completions made from their templates, the examples folder, this folder.
set -u
bin_dir=$1 completions=$2 examples=$3 tests=$4
PATH=$bin_dir:$PATH
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "$*"
    failures=$((failures + 1))
}

# The listings: the sample one; directories a level at a time; names that
# hold blanks; names that would run or expand something if they were code.
printf './set0000:\n./set0000/a:\n./set0000/a/b:\n./set0000/c:\n./set0001:\n./set0002/x/y:\n' >"$tmp/levels"
printf './my docs:\r\n./my docs/sub dir:\r\n./editors:\r\n./zevo:\r\n' >"$tmp/blanks"
printf './$(touch %s/ran):\n./`touch %s/ran2`:\n./*:\n./a\\b:\n' "$tmp" "$tmp" >"$tmp/odd"
bzip2 -c "$tmp/blanks" >"$tmp/blanks.bz2"

# listing, the words typed (in the shell's quoting), then the directories
# offered, as the words they are, in any order.
cases=$tmp/cases
expected=$tmp/expected
: >"$cases"
: >"$expected"
case_() { # listing typed replies...
    printf '%s\t%s\n' "$1" "$2" >>"$cases"
    shift 2
    { [[ $# -gt 0 ]] && printf '%s\n' "$@" | LC_ALL=C sort; echo @@; } >>"$expected"
}
# Where fish has rules of its own: it shows a name that starts with "." only
# once a "." is typed, and "$(" opens a command there.
fish_differs() { # typed
    [[ $1 == *" " || $1 == *'$('* ]]
}
E=$examples/_dir.lst L=$tmp/levels B=$tmp/blanks O=$tmp/odd
case_ "$E" "orvdex -d edit" editors/
case_ "$E" "orvdex -d editors/" editors/dos editors/win
case_ "$E" "orvdex -xd games/" games/arcade games/board
case_ "$E" "orvdex -d -p /p" /pc /pc/
case_ "$E" "orvdex -d zev" zevo
case_ "$E" "orvdex -d ." .
case_ "$E" "orvdex -d /pc/editors/w" /pc/editors/win
case_ "$E" "orvdex -d ./editors/d" ./editors/dos
case_ "$E" "orvdex edit" # a search string is not completed
case_ "$E" "orvdex -d editors x"
case_ "$E" "orvdex -l x"
case_ "$L" "orvdex -d " /pc /pc/ . set0000/ set0001 set0002/
case_ "$L" "orvdex -d /" /pc /pc/
case_ "$L" "orvdex -d set" set0000/ set0001 set0002/
case_ "$L" "orvdex -d set0000/" set0000/a/ set0000/c
case_ "$L" "orvdex -d set0000/a/" set0000/a/b
case_ "$L" "orvdex -d /pc/" /pc/set0000/ /pc/set0001 /pc/set0002/
case_ "$L" "orvdex -d /pc" /pc/
case_ "$L" "orvdex -d ./" ./set0000/ ./set0001 ./set0002/
case_ "$L" "orvdex -d ./set0000/a" ./set0000/a/
# A name that holds a blank is one word, however it is typed.
case_ "$B" "orvdex -d my" "my docs/"
case_ "$B" "orvdex -d my\\ d" "my docs/"
case_ "$B" "orvdex -d 'my d" "my docs/"
case_ "$B" "orvdex -d my\\ docs/" "my docs/sub dir"
case_ "$B" "orvdex -d ./my" "./my docs/"
# A compressed listing reads as the text it holds.
case_ "$B.bz2" "orvdex -d my" "my docs/"
case_ "$B.bz2" "orvdex -d e" editors
# Names from the listing are plain text: nothing in them is run or expanded.
case_ "$O" "orvdex -d *" "*"
# (a "/" in a name is a level, as in any path)
case_ "$O" "orvdex -d \\\$(" "\$(touch /"
case_ "$O" "orvdex -d \\\`" "\`touch /"
case_ "$O" "orvdex -d a\\\\" 'a\b'
case_ "$O" "orvdex -d \\\\" # a backslash is matched as itself

# The words of a command line as bash splits them for completion: at blanks
# that no backslash or quote keeps, each word as typed; the last is the one
# under the cursor, empty after a blank.
split_words() {
    local line=$1 word= c q= esc= i
    COMP_WORDS=()
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ -n $esc ]]; then
            word+=$c esc=
        elif [[ $c == '\' && $q != "'" ]]; then
            word+=$c esc=1
        elif [[ -n $q ]]; then
            word+=$c
            [[ $c == "$q" ]] && q=
        elif [[ $c == "'" || $c == '"' ]]; then
            word+=$c q=$c
        elif [[ $c == ' ' ]]; then
            [[ -n $word ]] && COMP_WORDS+=("$word")
            word=
        else
            word+=$c
        fi
    done
    COMP_WORDS+=("$word")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
}

# bash: each case typed into COMP_WORDS, the replies taken back from the
# command line's quoting (which a quote the word opened leaves off).
bash_replies() {
    local listing typed reply
    source "$completions/bash/orvdex"
    registered=$(complete -p orvdex)
    [[ $registered == "complete -F _orvdex orvdex" ]] || fail "complete -p: $registered"
    while IFS=$'\t' read -r listing typed; do
        split_words "$typed"
        COMPREPLY=()
        ORVEL_LST=$listing _orvdex
        for reply in "${COMPREPLY[@]}"; do
            [[ ${COMP_WORDS[COMP_CWORD]} == \'* ]] || eval "reply=$reply"
            printf '%s\n' "$reply"
        done | LC_ALL=C sort
        echo @@
    done <"$cases"
}

# Each shell, and how many times it read the compressed listing: once, as it
# did not change between its two cases.
counting=$tmp/tools
mkdir -p "$counting"
printf '#!/bin/sh\necho read >>"%s/reads"\nexec %s "$@"\n' "$tmp" "$(command -v bzip2)" >"$counting/bzip2"
chmod +x "$counting/bzip2"
for shell in bash zsh fish; do
    rm -f "$tmp/reads"
    case $shell in
    bash) got=$(PATH=$counting:$PATH bash_replies) ;;
    zsh) got=$(PATH=$counting:$PATH zsh -f "$tests/completion_zsh.zsh" "$completions/zsh" "$cases") ;;
    fish) got=$(PATH=$counting:$PATH fish --no-config "$tests/completion_fish.fish" \
        "$completions/fish/orvdex.fish" "$cases") ;;
    esac
    # Case by case: the replies of each, on one line.
    blocks() { # each case's replies on one line, in one order
        local item
        local -a items=()
        while IFS= read -r item; do
            if [[ $item == @@ ]]; then
                [[ ${#items[@]} -gt 0 ]] && printf '%s\n' "${items[@]}" | LC_ALL=C sort |
                    while IFS= read -r item; do printf '[%s] ' "$item"; done
                echo
                items=()
            else
                items+=("$item")
            fi
        done
    }
    paste -d '\t' "$cases" <(blocks <"$expected") <(blocks <<<"$got") |
        while IFS=$'\t' read -r listing typed want have; do
            [[ $shell == fish ]] && fish_differs "$typed" && continue
            [[ $want == "$have" ]] || echo "$shell, '$typed' on ${listing##*/}: got '$have', want '$want'"
        done >"$tmp/differ"
    [[ -s $tmp/differ ]] && fail "$(cat "$tmp/differ")"
    [[ $(cat "$tmp/reads" 2>/dev/null | wc -l) == 1 ]] ||
        fail "$shell read the unchanged compressed listing $(wc -l <"$tmp/reads" 2>/dev/null) times"
    [[ -e $tmp/ran || -e $tmp/ran2 ]] && fail "$shell ran a command from the listing"
done

# bash alone: a lone directory with more below takes no space after it; a
# listing that changes is read again; a listing of many directories gives
# every name, once.
source "$completions/bash/orvdex"
compopt() { COMPOPT_ARGS="$1 $2"; }
complete_() { # listing words...
    split_words "$2"
    COMPREPLY=() COMPOPT_ARGS=
    ORVEL_LST=$1 _orvdex
}
complete_ "$L" "orvdex -d set0002"
[[ $COMPOPT_ARGS == "-o nospace" ]] || fail "set0002/: compopt '$COMPOPT_ARGS'"
complete_ "$L" "orvdex -d set0000/c"
[[ -z $COMPOPT_ARGS ]] || fail "set0000/c: compopt '$COMPOPT_ARGS'"
cp "$L" "$tmp/changing"
complete_ "$tmp/changing" "orvdex -d set0003"
printf './set0003:\n' >>"$tmp/changing"
complete_ "$tmp/changing" "orvdex -d set0003"
[[ ${COMPREPLY[*]} == set0003 ]] || fail "a changed listing: '${COMPREPLY[*]}'"
unset -f compopt
awk 'BEGIN { for (i = 0; i < 20000; i++) printf "./d%05d:\ntotal 0\n\n", i }' >"$tmp/many"
complete_ "$tmp/many" "orvdex -d d1999"
[[ ${COMPREPLY[*]} == "d19990 d19991 d19992 d19993 d19994 d19995 d19996 d19997 d19998 d19999" ]] ||
    fail "d1999: ${COMPREPLY[*]}"
complete_ "$tmp/many" "orvdex -d "
[[ ${#COMPREPLY[@]} == 20003 ]] || fail "all of many: ${#COMPREPLY[@]} replies"

echo "$failures failed"
[[ $failures == 0 ]]
