#!/usr/bin/env bash
# Runs every example of the README and of the manual page, as a table, and
# compares what it writes on standard output with the text shown under it. An
# example is a block whose lines start "$ " (the commands, run in order in one
# shell) and whose other lines are the output. README examples run in the
# project's root on examples/_dir.lst and examples/INDEX, the manual's in
# examples/ on _dir.lst and INDEX. Arguments: the built binary's folder, the
# project's root.
set -u
bin_dir=$(cd "$1" && pwd)
root=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0 examples=0

# Writes each example of a document (markdown "md" or a manual page "man") as
# N.cmd and N.out in folder $3.
split_examples() {
    awk -v kind="$2" -v dir="$3" '
        kind == "md" && /^```/ { if (inside) flush(); inside = !inside; n = 0; next }
        kind == "man" && /^\.EX/ { inside = 1; n = 0; next }
        kind == "man" && /^\.EE/ { inside = 0; flush(); next }
        inside {
            line = $0
            if (kind == "man") {
                gsub(/\\-/, "-", line); gsub(/\\\(dq/, "\"", line); gsub(/\\&/, "", line)
                gsub(/\\\\/, "\\", line)
            }
            lines[++n] = line
        }
        function flush(   i, k, cmds) {
            for (i = 1; i <= n; i++) if (substr(lines[i], 1, 2) == "$ ") cmds = 1
            if (!cmds) return
            k = ++blocks
            for (i = 1; i <= n; i++)
                if (substr(lines[i], 1, 2) == "$ ") print substr(lines[i], 3) > (dir "/" k ".cmd")
                else print lines[i] > (dir "/" k ".out")
            printf "" >> (dir "/" k ".out")
        }' "$1"
}

# document kind folder-to-run-in listing index
for row in "README.md md . examples/_dir.lst examples/INDEX" \
    "man/orvdex.1 man examples _dir.lst INDEX"; do
    read -r doc kind where lst idx <<<"$row"
    out_dir=$tmp/${doc//\//_}
    mkdir -p "$out_dir"
    split_examples "$root/$doc" "$kind" "$out_dir"
    for cmd in "$out_dir"/*.cmd; do
        [[ -e $cmd ]] || continue
        examples=$((examples + 1))
        want=$(cat "${cmd%.cmd}.out"; echo .)
        got=$(cd "$root/$where" && PATH=$bin_dir:$PATH ORVEL_LST=$lst ORVEL_IDX=$idx \
            bash "$cmd" 2>/dev/null; echo .)
        if [[ $got != "$want" ]]; then
            echo "$doc: the example"
            sed 's/^/    $ /' "$cmd"
            echo "writes:"
            printf '%s\n' "${got%.}"
            echo "the text shows:"
            printf '%s\n' "${want%.}"
            failures=$((failures + 1))
        fi
    done
done
# The usage table's examples show no output: each must run and answer with a
# count (-h, which answers on standard error with 255, aside).
while IFS= read -r cmd; do
    examples=$((examples + 1))
    status=0
    got=$(cd "$root" && PATH=$bin_dir:$PATH ORVEL_LST=examples/_dir.lst ORVEL_IDX=examples/INDEX \
        bash -c "$cmd" </dev/null 2>&1) || status=$?
    failed=0
    [[ $status == 255 ]] && failed=1
    [[ $cmd == "orvdex -h" ]] && failed=$((1 - failed))
    if [[ -z $got || $failed == 1 ]]; then
        echo "README.md: the usage example '$cmd' gave status $status and: $got"
        failures=$((failures + 1))
    fi
done < <(awk -F'|' '/^## / { usage = $0 == "## Usage" }
    usage && /^\| (`-|\(none\))/ { e = $(NF - 1); gsub(/^ *`|` *$/, "", e); print e }' "$root/README.md")

echo "$examples examples, $failures failed"
[[ $failures == 0 && $examples -gt 0 ]]
