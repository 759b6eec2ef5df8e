# Writes the text of the listing $1 on standard output, unpacked when its
# first bytes say it is a compressed copy, by that format's own tool. Where
# the tool is missing, the directories orvdex lists stand in, as headers (a
# name that holds a blank comes apart there).
case $1 in -*) set -- "./$1" ;; esac
magic=$(od -An -tx1 -N6 "$1" 2>/dev/null | tr -d " \n")
case $magic in
1f8b08* | 1f9d*) tool="gzip -dc" ;;
425a68*) tool="bzip2 -dc" ;;
fd377a585a00) tool="xz -dc" ;;
28b52ffd* | 5[0-9a-f]2a4d18*) tool="zstd -dcq" ;;
504b0304* | 504b0506*) tool="unzip -p" ;;
*) tool=cat ;;
esac
if ! command -v "${tool%% *}" >/dev/null; then
    orvdex -l 2>/dev/null | awk "{ for (i = 1; i <= NF; i++) if (\$i != \".\") print \"./\" \$i \":\" }"
    exit
fi
exec $tool "$1" 2>/dev/null
