# Drives the zsh completion in a real interactive zsh, through zpty: each line
# of the cases file (a listing, a tab, the words typed) is typed and completed
# with Tab. compadd is wrapped to write the matches it is given, as the words
# they are, then "@@"; the completion system and its matching are zsh's own.
# Arguments: the folder of _orvdex, the cases file.
zmodload zsh/zpty
zpty -b z zsh -f -i
# Tab completes, never expands: a "*" typed is a word to complete.
zpty -w z 'PS1=; PROMPT=; RPROMPT=; bindkey "^I" complete-word'
zpty -w z "fpath=(${(q)1} \$fpath); autoload -U compinit; compinit -u -D"
# The markers are written in pieces, so that the typed text never holds them.
zpty -w z 'compadd() { local -a __hits; builtin compadd -A __hits "$@"; local h; for h in $__hits; do print -r -- "@@""H:${(Q)h}:H""@@"; done; }'
zpty -w z '__done() { print -r -- "@@""E""@@"; comppostfuncs=(__done); }; comppostfuncs=(__done)'
while IFS=$'\t' read -r listing typed; do
    zpty -w z "export ORVEL_LST=${(q)listing}"
    zpty -n -w z "$typed"$'\t'
    zpty -r -m z text '*@@E@@*'
    rest=$text
    while [[ $rest == *'@@H:'*':H@@'* ]]; do
        rest=${rest#*@@H:}
        print -r -- "${rest%%:H@@*}"
        rest=${rest#*:H@@}
    done
    print -r -- "@@"
    zpty -n -w z $'\C-u'
done <"$2"
zpty -d z
