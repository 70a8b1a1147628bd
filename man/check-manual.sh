#!/usr/bin/env bash
# Checks the manual page as groff renders it for a terminal: no warning from groff, EXIT STATUS
# holds exactly the entries 0 and 1, OPTIONS has an entry for every option word of the tool's
# "--help" and none for a word it lacks, and the lines of EXAMPLES all start in one column.
# Usage: check-manual.sh PAGE PROGRAM (the page made from man/quorvel.1.in, the built tool).
set -euo pipefail
page=$1
program=$2

failures=0
fail() {
  echo "$page: $*" >&2
  failures=$((failures + 1))
}

# Warnings of every kind (a macro it does not know, a break it cannot make) on standard error.
warnings=$(groff -man -k -ww -z -Tutf8 "$page" 2>&1 >/dev/null || true)
[[ -z $warnings ]] || fail "groff warns: $warnings"

# Plain text without bold or underlining, lines as wide as needed so that no tag or option word
# is hyphenated or wrapped. Sections start in column 0, entries (the tags of .TP and the
# paragraphs of a section) in column 7, the text of an entry further right.
rendered=$(groff -man -k -Tutf8 -P-cbou -rLL=250n -rHY=0 "$page")

# The lines of section $1, from its heading to the next line in column 0: the next heading, or
# the page's footer.
section() {
  awk -v name="$1" '/^[^ ]/ { inside = ($0 == name); next } inside' <<<"$rendered"
}

# The words of the entries given on standard input, one a line: the first word of each line that
# starts in column 7 (a tag such as "-disp number", "-f  Let ..." or "0  The search ran"), and
# the words after it in a list ("-help, --help, -h").
entryWords() {
  awk '/^       [^ ]/ {
         for (i = 1; i <= NF; ++i) {
           word = $i
           listed = sub(/,$/, "", word)
           print word
           if (!listed) break
         }
       }'
}

exitEntries=$(section "EXIT STATUS" | entryWords | paste -sd " ")
[[ $exitEntries == "0 1" ]] || fail "EXIT STATUS holds the entries ${exitEntries:-(none)}, not exactly 0 and 1"

# The option words of the help: the lines that start with two blanks and a dash.
helpWords=$("$program" --help | awk '/^  -/ { sub(/^  /, ""); print }' | sed 's/^/       /' |
              entryWords | LC_ALL=C sort -u)
[[ -n $helpWords ]] || fail "\"$program --help\" shows no option word"
optionWords=$(section "OPTIONS" | entryWords | grep '^-' | LC_ALL=C sort -u || true)
while read -r word; do
  [[ -n $word ]] && fail "OPTIONS has no entry for $word, which --help shows"
done < <(LC_ALL=C comm -23 <(echo "$helpWords") <(echo "$optionWords"))
while read -r word; do
  [[ -n $word ]] && fail "OPTIONS has an entry for $word, which --help does not show"
done < <(LC_ALL=C comm -13 <(echo "$helpWords") <(echo "$optionWords"))

# Each example is a line of its own in column 7: a stray .TP moves the ones after it.
while read -r line; do
  fail "EXAMPLES has a line out of its column: \"$line\""
done < <(section "EXAMPLES" | grep -v -e '^       [^ ]' -e '^$' || true)

if ((failures > 0)); then
  echo "$page: $failures fault(s) in the manual page" >&2
  exit 1
fi
echo "$page: EXIT STATUS holds 0 and 1; OPTIONS has the $(wc -l <<<"$helpWords") option words of --help"
