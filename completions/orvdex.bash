# bash completion for orvdex: option letters, and after -d the directories of
# the listing that ORVEL_LST names.

_orvdex() {
    local cur=${COMP_WORDS[COMP_CWORD]} word i saw_d=0
    COMPREPLY=()
    if [[ $cur == -* ]]; then
        local letter
        for letter in h s x l d o p; do
            [[ -$letter == "$cur"* ]] && COMPREPLY+=("-$letter")
        done
        return 0
    fi
    # The word under the cursor is the operand only while no other word is.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
        -- | -) break ;;
        -*[lh]*) return 0 ;; # acts at once: nothing follows
        -*d*) saw_d=1 ;;
        -*) ;;
        *) return 0 ;;
        esac
    done
    [[ $saw_d == 1 ]] || return 0
    # The names come from a file: they are matched as plain text, never expanded.
    local -a row
    local name
    for name in /pc /pc/; do
        [[ $name == "$cur"* ]] && COMPREPLY+=("$name")
    done
    while read -r -a row; do
        for name in "${row[@]}"; do
            [[ $name == "$cur"* ]] && COMPREPLY+=("$name")
        done
    done < <(command orvdex -l 2>/dev/null)
    return 0
}

complete -F _orvdex orvdex
