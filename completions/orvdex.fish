# fish completion for orvdex: the option letters, and after -d the directories
# of the listing that ORVEL_LST names, as orvdex itself answers them
# (ORVDEX_COMPLETE, see its manual); fish quotes each as the word is quoted.

# Whether the word under the cursor is -d's directory: no other word is the operand.
function __orvdex_wants_directory
    set -l saw_d 0
    for word in (commandline -opc)[2..-1]
        switch $word
            case '--' '-'
                break
            case '-*[lh]*'
                return 1
            case '-*d*'
                set saw_d 1
            case '-*'
            case '*'
                return 1
        end
    end
    test $saw_d = 1
end

# The word as the command will get it: escapes taken off, and a quote it
# opened; as typed when it is no whole word yet (a lone backslash).
function __orvdex_word
    set -l word (commandline -ct)
    set -l plain (string unescape -- $word 2>/dev/null); or set plain $word
    string replace -r '^[\'"]' '' -- $plain
    true
end

# The directories the word may complete to. A listing that is slow to unpack
# is read once while it stays the same file, unchanged, and its names kept;
# any other is asked each time.
function __orvdex_directories
    set -l key
    if set -q ORVEL_LST[1]
        set key "$ORVEL_LST "(command stat -L -c '%d %i %s %y' -- $ORVEL_LST 2>/dev/null)
    end
    if test "$key" != "$__orvdex_key"
        set -g __orvdex_key $key
        set -g __orvdex_names (ORVDEX_COMPLETE=directory-names command orvdex 2>/dev/null)
        and set -g __orvdex_kept 1
        or set -g __orvdex_kept 0
    end
    if test "$__orvdex_kept" = 1
        printf '%s\n' $__orvdex_names |
            ORVDEX_COMPLETE=directory-from-names command orvdex (__orvdex_word) 2>/dev/null
    else
        ORVDEX_COMPLETE=directory command orvdex (__orvdex_word) 2>/dev/null
    end
end

complete -c orvdex -f
complete -c orvdex -s h -d 'help text'
complete -c orvdex -s s -d 'short form, for download scripts'
complete -c orvdex -s x -d 'descriptions from the INDEX'
complete -c orvdex -s l -d 'every directory'
complete -c orvdex -s d -d 'one directory\'s section'
complete -c orvdex -s o -d 'INDEX lines that hold the string'
complete -c orvdex -s p -d 'pause after each screenful'
complete -c orvdex -n __orvdex_wants_directory -a '(__orvdex_directories)'
