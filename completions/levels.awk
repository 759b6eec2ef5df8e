# The directories a -d word may complete to, one level at a time as path
# completion does: given the listing's directories one a line, those directly
# under what the word names so far, each with a "/" when it has directories
# under it, in the listing's order, each once. A word that starts "/pc/" (as
# results show paths) or "./" (as headers do) keeps its prefix; "/pc" and
# "/pc/" name the top too. The word comes through ORVDEX_WORD, so that it is
# compared as plain text.
BEGIN {
    word = ENVIRON["ORVDEX_WORD"]
    for (i = 1; i <= 2; i++) {
        top = i == 1 ? "/pc" : "/pc/"
        if (substr(top, 1, length(word)) == word && top != word) print top
    }
    cur = word
    if (substr(cur, 1, 4) == "/pc/") { pre = "/pc/"; cur = substr(cur, 5) }
    else if (substr(cur, 1, 2) == "./") { pre = "./"; cur = substr(cur, 3) }
    n = length(cur)
    base = cur; sub(/[^\/]*$/, "", base); b = length(base)
}
{
    d = $0
    if (d == "" || substr(d, 1, n) != cur || (pre != "" && d == ".")) next
    rest = substr(d, b + 1)
    if ((slash = index(rest, "/")) > 0) {
        d = base substr(rest, 1, slash - 1)
        nested[d] = 1
    }
    if (!(d in seen)) { seen[d] = 1; order[++k] = d }
}
END { for (j = 1; j <= k; j++) print pre order[j] ((order[j] in nested) ? "/" : "") }
