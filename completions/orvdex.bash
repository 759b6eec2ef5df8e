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
    local name
    for name in /pc /pc/; do
        [[ $name == "$cur"* && $name != "$cur" ]] && COMPREPLY+=("$name")
    done
    # One pass of awk over `orvdex -l`, however many directories there are,
    # offering one level at a time as path completion does: the directories
    # directly under what the word names so far, each with a "/" when it has
    # directories under it. The names come from a file: awk compares them as
    # plain text (the word reaches it through the environment, so backslashes
    # stay as typed), and they are split at newlines with globbing off, for
    # this function only: nothing in them is expanded or run. A word that
    # starts "/pc/", as results show paths, completes to "/pc/" and a name.
    local -
    set -f
    local IFS=$'\n'
    COMPREPLY+=($(command orvdex -l 2>/dev/null |
        ORVDEX_CUR=$cur command awk '
            BEGIN {
                cur = ENVIRON["ORVDEX_CUR"]
                if (substr(cur, 1, 4) == "/pc/") { pre = "/pc/"; cur = substr(cur, 5) }
                n = length(cur)
                base = cur; sub(/[^\/]*$/, "", base); b = length(base)
            }
            {
                for (i = 1; i <= NF; i++) {
                    d = $i
                    if (substr(d, 1, n) != cur || (pre != "" && d == ".")) continue
                    rest = substr(d, b + 1)
                    if ((slash = index(rest, "/")) > 0) {
                        d = base substr(rest, 1, slash - 1)
                        nested[d] = 1
                    }
                    if (!(d in seen)) { seen[d] = 1; order[++k] = d }
                }
            }
            END { for (j = 1; j <= k; j++) print pre order[j] ((order[j] in nested) ? "/" : "") }'))
    # A directory with more below it goes on from its "/", as a path does.
    [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == */ ]] && compopt -o nospace 2>/dev/null
    return 0
}

complete -F _orvdex orvdex
