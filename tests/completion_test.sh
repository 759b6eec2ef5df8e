#!/usr/bin/env bash
# The completions of bash, zsh and fish, each in its own shell.
#  - The directories offered for the same words are the same in each, from
#    the listing and from every compressed copy of it, with no format's tool
#    on the PATH (orvdex reads them itself): bash as it calls a completion
#    (COMP_LINE, COMP_POINT, the function `complete -p` names), zsh through
#    zpty, fish through its own `complete -C`.
#  - A listing slow to unpack is read once while it is unchanged, any other
#    asked each time.
#  - Names that would run something as code, typed bare, after " and after ',
#    completed by each shell's own line editor in a pseudo-terminal and run:
#    each reaches orvdex as the listing holds it, and nothing of it runs.
# Arguments: the built binary's folder, the completions' folder, the
# examples folder, this folder.
set -u
bin_dir=$(cd "$1" && pwd) completions=$(cd "$2" && pwd) examples=$3 tests=$(cd "$4" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "$*"
    failures=$((failures + 1))
}
completion_file() { # shell
    case $1 in
    bash) echo "$completions/orvdex.bash" ;;
    zsh) echo "$completions/_orvdex" ;;
    fish) echo "$completions/orvdex.fish" ;;
    esac
}

# What the completions may run: orvdex (through a wrapper that notes each
# request) and stat, and nothing else, no format's tool among it.
mkdir -p "$tmp/bin"
printf '#!/bin/sh\necho "${ORVDEX_COMPLETE-}" >>"%s/asked"\nexec "%s/orvdex" "$@"\n' \
    "$tmp" "$bin_dir" >"$tmp/bin/orvdex"
chmod +x "$tmp/bin/orvdex"
for tool in stat sh cat head bash zsh fish; do
    ln -s "$(command -v "$tool")" "$tmp/bin/$tool"
done

# The listings: the sample one; directories a level at a time; names that
# hold blanks; names that would run or expand something if they were code;
# the test listing and its compressed copies.
printf './set0000:\n./set0000/a:\n./set0000/a/b:\n./set0000/c:\n./set0001:\n./set0002/x/y:\n' >"$tmp/levels"
printf './my docs:\r\n./my docs/sub dir:\r\n./editors:\r\n./zevo:\r\n./-rf:\r\n' >"$tmp/blanks"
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
# A name that starts with "-" comes as "./NAME", which no option takes.
case_ "$B" "orvdex -d ./-" "./-rf"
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
# The test listing, plain and in each compressed format, the same.
for copy in "" .gz .bz2 .xz .zst .Z .zip; do
    f=$tests/fixtures/basic.lst
    [[ -n $copy ]] && f=$tests/fixtures/packed/basic.lst$copy
    case_ "$f" "orvdex -d " /pc /pc/ . editors/
    case_ "$f" "orvdex -d editors/" editors/dos
done

# The text readline replaces at the end of a line: after the last blank
# that no backslash or quote keeps, and after a quote still open.
readline_text() {
    local line=$1 c q= esc= i from=0
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ -n $esc ]]; then
            esc=
        elif [[ $c == '\' && $q != "'" ]]; then
            esc=1
        elif [[ -n $q ]]; then
            [[ $c == "$q" ]] && q=
        elif [[ $c == "'" || $c == '"' ]]; then
            q=$c from=$((i + 1))
        elif [[ $c == ' ' ]]; then
            from=$((i + 1))
        fi
    done
    REPLY=${line:from}
}

# bash: each case typed into COMP_LINE and COMP_POINT, with the text
# readline would replace as the function's second argument; the replies
# taken back from the command line's quoting (which a quote the word opened
# leaves off).
bash_replies() {
    local listing typed reply
    source "$(completion_file bash)"
    registered=$(complete -p orvdex)
    [[ $registered == "complete -F _orvdex orvdex" ]] || fail "complete -p: $registered"
    while IFS=$'\t' read -r listing typed; do
        COMP_LINE=$typed COMP_POINT=${#typed}
        readline_text "$typed"
        COMPREPLY=()
        PATH=$tmp/bin ORVEL_LST=$listing _orvdex orvdex "$REPLY"
        # Inside a quote, a lone directory comes with those under it, so that
        # readline keeps the quote open: they are the next Tab's.
        local -a replies=("${COMPREPLY[@]}")
        [[ ${#replies[@]} -gt 1 && ${replies[0]} == */ && $typed == *[\'\"]* ]] &&
            replies=("${replies[0]}")
        for reply in "${replies[@]}"; do
            [[ $typed == *\'* ]] || eval "reply=$reply"
            printf '%s\n' "$reply"
        done | LC_ALL=C sort
        echo @@
    done <"$cases"
}

# Case by case: the replies of each, on one line.
blocks() {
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
for shell in bash zsh fish; do
    case $shell in
    bash) got=$(bash_replies) ;;
    zsh) got=$(PATH=$tmp/bin "$(command -v zsh)" -f "$tests/completion_zsh.zsh" "$completions" "$cases") ;;
    fish) got=$(PATH=$tmp/bin "$(command -v fish)" --no-config "$tests/completion_fish.fish" \
        "$(completion_file fish)" "$cases") ;;
    esac
    paste -d '\t' "$cases" <(blocks <"$expected") <(blocks <<<"$got") |
        while IFS=$'\t' read -r listing typed want have; do
            [[ $shell == fish ]] && fish_differs "$typed" && continue
            [[ $want == "$have" ]] || echo "$shell, '$typed' on ${listing##*/}: got '$have', want '$want'"
        done >"$tmp/differ"
    [[ -s $tmp/differ ]] && fail "$(cat "$tmp/differ")"
    [[ -e $tmp/ran || -e $tmp/ran2 ]] && fail "$shell ran a command from the listing"
done

# What each shell asks of orvdex, Tab by Tab: a listing slow to unpack is
# read whole once, and its names kept while it is unchanged; any other is
# asked each time, after orvdex has said that keeping it is no use.
printf '%s\t%s\n' "$B.bz2" "orvdex -d my" "$B.bz2" "orvdex -d e" "$B" "orvdex -d my" "$B" "orvdex -d e" \
    >"$tmp/twice"
for shell in bash zsh fish; do
    : >"$tmp/asked"
    case $shell in
    bash) PATH=$tmp/bin bash -c "source '$(completion_file bash)'; while IFS=\$'\t' read -r l t; do
              COMP_LINE=\$t COMP_POINT=\${#t}; ORVEL_LST=\$l _orvdex orvdex \"\${t##* }\"; done" \
        <"$tmp/twice" ;;
    zsh) PATH=$tmp/bin "$(command -v zsh)" -f "$tests/completion_zsh.zsh" "$completions" "$tmp/twice" >/dev/null ;;
    fish) PATH=$tmp/bin "$(command -v fish)" --no-config "$tests/completion_fish.fish" \
        "$(completion_file fish)" "$tmp/twice" >/dev/null ;;
    esac
    asked=$(paste -sd ' ' "$tmp/asked")
    want="directory-names directory-from-names directory-from-names directory-names directory directory"
    [[ $asked == "$want" ]] || fail "$shell asked: $asked; want: $want"
done

# Names that would run something if they were code, each completed from its
# first letter, bare, after " and after ', by the shell's line editor, then
# run: the section orvdex prints is that of the name as the listing holds it.
# And a quote opened before a directory stays open after it.
names=('a$(touch PWNED1)' 'b`touch PWNED2`' "c'\$(touch PWNED3)'" 'd"quo"te' 'e\back\slash'
    'f*?[glob]' 'g;touch PWNED4' 'h two  blanks' 'iünïcödé' 'j!bang' 'k|pipe&amp>x' 'l~tilde $HOME')
: >"$tmp/hostile.lst"
: >"$tmp/typed"
for i in "${!names[@]}"; do
    printf './%s:\n-rw-r--r--   1 orvel       1234 Jan  2  1996 marker-%s\n\n' "${names[i]}" "$i" \
        >>"$tmp/hostile.lst"
    for quote in "" '"' "'"; do
        printf 'orvdex -d %s%s\n' "$quote" "${names[i]:0:1}" >>"$tmp/typed"
    done
done
printf './my docs:\n./my docs/sub dir:\n-rw-r--r--   1 orvel       1234 Jan  2  1996 marker-sub\n' \
    >>"$tmp/hostile.lst"
printf 'orvdex -d "my d\tsub dir"\n' >>"$tmp/typed"
printf "orvdex -d 'my d\tsub dir'\n" >>"$tmp/typed"
for shell in bash zsh fish; do
    (cd "$tmp" && HOME=$tmp PATH=$tmp/bin:/usr/bin:/bin ORVEL_LST=$tmp/hostile.lst TERM=dumb \
        LANG=C.UTF-8 python3 "$tests/support/pty_shell.py" "$shell" "$(completion_file "$shell")" \
        <"$tmp/typed" >"$tmp/shown.$shell" 2>&1)
    python3 - "$tmp/typed" "$tmp/shown.$shell" "$shell" <<'PY' || failures=$((failures + 1))
import sys
typed = open(sys.argv[1], encoding="utf-8").read().splitlines()
shown = open(sys.argv[2], encoding="utf-8", errors="replace").read().split("\n@@\n")
bad = 0
for i, line in enumerate(typed):
    marker = "marker-sub" if "\t" in line else "marker-%d" % (i // 3)
    if i >= len(shown) or marker not in shown[i]:
        bad += 1
        print("%s, '%s': no %s in what it ran: %r" % (sys.argv[3], line, marker, shown[i][-200:] if i < len(shown) else ""))
sys.exit(1 if bad else 0)
PY
    ls "$tmp"/PWNED* >/dev/null 2>&1 && fail "$shell ran a command from a name: $(ls "$tmp"/PWNED*)"
done

# bash alone: a lone directory with more below takes no space after it; a
# listing that changes is read again; a listing of many directories gives
# every name, once.
source "$(completion_file bash)"
compopt() { COMPOPT_ARGS="$1 $2"; }
complete_() { # listing words...
    COMP_LINE=$2 COMP_POINT=${#2}
    COMPREPLY=() COMPOPT_ARGS=
    ORVEL_LST=$1 _orvdex orvdex "${2##* }"
}
PATH=$bin_dir:$PATH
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
