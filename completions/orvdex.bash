# bash completion for orvdex: the option letters, and after -d the directories
# of the listing that ORVEL_LST names, as orvdex itself answers them
# (ORVDEX_COMPLETE, see its manual). Each answer is quoted here as the word
# under the cursor is quoted, so that the command gets exactly the name, and
# nothing of it is ever run.

# The command line up to the cursor as the shell will read it: its words as
# typed in _orvdex_words, and of the last one its text without its quoting
# (REPLY) and the quote it leaves open (_orvdex_quote: ', " or nothing).
_orvdex_split() {
    local line=$1 c q= word= text= i n=${#1}
    _orvdex_words=()
    for ((i = 0; i < n; i++)); do
        c=${line:i:1}
        if [[ $q == "'" ]]; then
            if [[ $c == "'" ]]; then q=; else text+=$c; fi
            word+=$c
        elif [[ $q == '"' ]]; then
            if [[ $c == '"' ]]; then
                q=
            elif [[ $c == '\' && $i -lt $((n - 1)) && ${line:i+1:1} == [\$\`\"\\] ]]; then
                word+=$c
                c=${line:i+1:1}
                text+=$c
                ((i++))
            else
                text+=$c
            fi
            word+=$c
        elif [[ $c == '\' ]]; then
            word+=$c
            if ((i < n - 1)); then
                c=${line:i+1:1}
                word+=$c text+=$c
                ((i++))
            fi
        elif [[ $c == "'" || $c == '"' ]]; then
            q=$c word+=$c
        elif [[ $c == [[:blank:]] ]]; then
            [[ -n $word ]] && _orvdex_words+=("$word")
            word= text=
        else
            word+=$c text+=$c
        fi
    done
    _orvdex_words+=("$word")
    REPLY=$text _orvdex_quote=$q
}

# A name quoted for the place it goes: inside the open quote, or bare. A
# quote of its own at its end closes what its quoting opened again.
_orvdex_quoted() {
    local name=$1 quote=$2 out
    case $quote in
    "'")
        out=${name//\'/\'\\\'\'}
        [[ $name == *\' ]] && out+="'"
        ;;
    '"')
        out=${name//\\/\\\\}
        out=${out//\"/\\\"}
        out=${out//\$/\\\$}
        out=${out//\`/\\\`}
        # History expansion sees a "!" even between double quotes.
        out=${out//!/\"\\!\"}
        [[ $name == *! ]] && out+='"'
        ;;
    *) printf -v out '%q' "$name" ;;
    esac
    REPLY=$out
}

# The directories the word may complete to, one a line, in _orvdex_found. A
# listing that is slow to unpack is read once while it stays the same file,
# unchanged, and its names kept; any other is asked each time.
_orvdex_ask() {
    local lst=${ORVEL_LST-} key=
    [[ -n $lst ]] && key="$lst $(command stat -L -c '%d %i %s %y' -- "$lst" 2>/dev/null)"
    if [[ $key != "${_orvdex_key-}" ]]; then
        _orvdex_key=$key _orvdex_kept=
        _orvdex_names=$(ORVDEX_COMPLETE=directory-names command orvdex 2>/dev/null) &&
            _orvdex_kept=1
    fi
    if [[ -n $_orvdex_kept ]]; then
        mapfile -t _orvdex_found < <(printf '%s\n' "$_orvdex_names" |
            ORVDEX_COMPLETE=directory-from-names command orvdex "$1" 2>/dev/null)
    else
        mapfile -t _orvdex_found < <(ORVDEX_COMPLETE=directory command orvdex "$1" 2>/dev/null)
    fi
}

# Each answer in _orvdex_found that starts with `before` (the word's part
# readline keeps), but `skip`, quoted for `quote` without that part, into
# COMPREPLY.
_orvdex_offer() {
    local before=$1 quote=$2 skip=${3-} name
    for name in "${_orvdex_found[@]}"; do
        [[ $name == "$before"* ]] || continue
        [[ -n $skip && $name == "$skip" ]] && continue
        _orvdex_quoted "${name:${#before}}" "$quote"
        COMPREPLY+=("$REPLY")
    done
}

_orvdex() {
    local word i saw_d=0 letter typed quote readline_text=$2
    COMPREPLY=()
    _orvdex_split "${COMP_LINE:0:COMP_POINT}"
    typed=$REPLY quote=$_orvdex_quote
    local n=${#_orvdex_words[@]} current=${_orvdex_words[-1]}
    if [[ $current == -* && -z $quote ]]; then
        for letter in h s x l d o p; do
            [[ -$letter == "$current"* ]] && COMPREPLY+=("-$letter")
        done
        return 0
    fi
    # The word under the cursor is the operand only while no other word is.
    for ((i = 1; i < n - 1; i++)); do
        word=${_orvdex_words[i]}
        case $word in
        -- | -) break ;;
        -*[lh]*) return 0 ;; # acts at once: nothing follows
        -*d*) saw_d=1 ;;
        -*) ;;
        *) return 0 ;;
        esac
    done
    ((saw_d)) || return 0
    _orvdex_ask "$typed"
    # Readline replaces only the word's text after its open quote (or after
    # a character that breaks words for it, such as ":"): each answer goes
    # in for that part, its part before taken off.
    local before=
    if [[ $current == *"$readline_text" ]]; then
        _orvdex_split "${current:0:${#current}-${#readline_text}}"
        before=$REPLY
    fi
    _orvdex_offer "$before" "$quote"
    # A directory with more below it goes on from its "/", as a path does; a
    # quote it stands in stays open, which readline keeps only while the
    # answers differ: those under it come too.
    if [[ ${#_orvdex_found[@]} == 1 && ${_orvdex_found[0]} == */ ]]; then
        compopt -o nospace 2>/dev/null
        if [[ -n $quote ]]; then
            local dir=${_orvdex_found[0]}
            _orvdex_ask "$dir"
            _orvdex_offer "$before" "$quote" "$dir"
        fi
    fi
    return 0
}

complete -F _orvdex orvdex
