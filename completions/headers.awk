# The directories of a listing's text, one a line, whole whatever they hold:
# "." for the top, then each header's path ("./PATH:" gives PATH), with the
# DOS text rules (carriage returns dropped, a Ctrl-Z ends the text).
BEGIN { print "." }
{
    if ((z = index($0, "\032")) > 0) { $0 = substr($0, 1, z - 1); last = 1 }
    gsub(/\r/, "")
    if (substr($0, 1, 2) == "./") {
        path = substr($0, 3)
        if ((colon = index(path, ":")) > 0) path = substr(path, 1, colon - 1)
        print path
    }
    if (last) exit
}
