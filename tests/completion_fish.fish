# Drives the fish completion through fish's own `complete -C`: each line of the
# cases file (a listing, a tab, the words typed) is completed, and the matches
# are written one a line (without their descriptions), then "@@". Arguments:
# the completion file, the cases file.
source $argv[1]
# Read whole first: the completion runs with the script's standard input.
set -l cases (cat $argv[2])
for line in $cases
    set -l parts (string split -m 1 \t -- $line)
    set -gx ORVEL_LST $parts[1]
    for match in (complete -C $parts[2])
        string split -m 1 \t -- $match | head -n 1
    end
    echo @@
end
