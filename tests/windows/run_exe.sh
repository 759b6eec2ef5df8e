#!/usr/bin/env bash
# Runs orvdex.exe under wine in place of the Linux binary, for the end-to-end
# tests (as ORVDEX_TEST_WRAPPER, with ORVDEX_TEST_BINARY naming the .exe).
# Each line it writes must end in CR LF; on the way out the CR is taken off,
# so that the tests compare what the Linux build prints. A line that ends in
# LF alone fails the run with status 99. Standard output and error stay of
# the kind the test chose: a file, a pipe, or anything else (the full device,
# a terminal, a closed stream), which the .exe gets as it is.
set -u
exe=$1
shift

# One whole file: checked, then its CR LF turned back to LF.
from_file='
    local $/;
    my $t = <STDIN>;
    if ($t =~ /(?<!\r)\n/) { print STDERR "run_exe: a line of $ARGV[0] ends in LF alone\n"; exit 99 }
    $t =~ s/\r\n/\n/g;
    print $t;'
# A stream, passed on as it comes (a prompt has no newline to wait for).
from_pipe='
    my $held = "";
    while (sysread(STDIN, my $b, 65536)) {
        $b = $held . $b;
        $held = $b =~ s/\r\z// ? "\r" : "";
        if ($b =~ /(?<!\r)\n/) { print STDERR "run_exe: a line of $ARGV[0] ends in LF alone\n"; exit 99 }
        $b =~ s/\r\n/\n/g;
        syswrite(STDOUT, $b) // exit 0;
    }
    syswrite(STDOUT, $held);'

# wine reads the command line, the environment and paths in the locale's
# character set: UTF-8, as the Linux build takes them.
export LC_ALL=C.UTF-8
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# fd 3 and 4: where the .exe's standard output and error go.
out_kind=other err_kind=other
if [ -f /proc/self/fd/1 ]; then out_kind=file; exec 3>"$tmp/out"
elif [ -p /proc/self/fd/1 ]; then
    out_kind=pipe
    exec 3> >(perl -e "$from_pipe" "standard output"; echo $? >"$tmp/out.status")
elif [ -e /proc/self/fd/1 ]; then exec 3>&1
else exec 3>&-; fi
if [ -f /proc/self/fd/2 ]; then err_kind=file; exec 4>"$tmp/err"
elif [ -p /proc/self/fd/2 ]; then
    err_kind=pipe
    exec 4> >(perl -e "$from_pipe" "standard error" >&2; echo $? >"$tmp/err.status")
else exec 4>&2; fi

run_wine() {
    if [ "$out_kind" = other ] && [ ! -e /proc/self/fd/1 ]; then
        wine "$exe" "$@" 2>&4 >&-
    else
        wine "$exe" "$@" >&3 2>&4
    fi
}
run_wine "$@"
status=$?
# On a loaded machine wine now and then fails to start the program, and
# says 1 having written nothing: orvdex never does that, as its status is
# the number of results it wrote. Such a run is run again, once, and noted
# in the file ORVDEX_WINE_RETRIES names.
if [ "$status" = 1 ] && [ "$out_kind" = file ] && [ "$err_kind" = file ] &&
    [ ! -s "$tmp/out" ] && [ ! -s "$tmp/err" ] && [ ! -p /proc/self/fd/0 ]; then
    echo "orvdex $*" >>"${ORVDEX_WINE_RETRIES:-/dev/null}"
    exec 3>"$tmp/out" 4>"$tmp/err"
    run_wine "$@"
    status=$?
fi
exec 3>&- 4>&-
# A pipe's converter ends once the .exe's end of it is closed; its status
# tells whether every line ended in CR LF.
for kind in out err; do
    kind_of=${kind}_kind
    [ "${!kind_of}" = pipe ] || continue
    for _ in $(seq 1000); do [ -s "$tmp/$kind.status" ] && break; sleep 0.01; done
    [ "$(cat "$tmp/$kind.status" 2>/dev/null)" = 0 ] || status=99
done
if [ "$out_kind" = file ]; then perl -e "$from_file" "standard output" <"$tmp/out" || status=99; fi
if [ "$err_kind" = file ]; then perl -e "$from_file" "standard error" <"$tmp/err" >&2 || status=99; fi
exit "$status"
