#!/usr/bin/env python3
# Measures the letter-pair figures of the English text score (src/rank/englishtext-figures.cpp) and
# writes that file: how often English writes each letter after another, first in a word or last,
# against a jumble of the same letters, from the fortune cookies that Debian's package fortunes
# installs (apt-get install fortunes). `bench/englishpairs.py > src/rank/englishtext-figures.cpp`;
# the build never runs it.
import collections, glob, math, os, re, subprocess

FOLDER = "/usr/share/games/fortunes"
# Files of program code, shell sessions, chat logs and drawings rather than prose.
LEFT_OUT = ["ascii-art", "computers", "debian", "knghtbrd", "linux", "linuxcookie", "perl"]
LETTERS = 26
BOUNDARY = 26  # a blank, a symbol or a digit: a word starts or ends there
UNREAD = 27    # a code the hit's table does not read: nothing is known of the pair
CLASSES = 28
CONTEXTS = CLASSES + LETTERS  # what stands before: a class, or a letter first in a word


def words():
    """The runs of letters of the prose files, lower case: a word, or a part of one between
    symbols ("don" and "t" of "don't"), as the score sees them in a game's text."""
    runs, files = [], []
    for path in sorted(glob.glob(os.path.join(FOLDER, "*"))):
        name = os.path.basename(path)
        if "." in name or name in LEFT_OUT or os.path.islink(path):
            continue
        files.append(name)
        with open(path, encoding="utf-8", errors="replace") as f:
            runs += [w.lower() for w in re.findall(r"[A-Za-z]+", f.read())]
    return runs, files


def package_version():
    return subprocess.run(["dpkg-query", "-W", "-f", "${Version}", "fortunes"],
                          capture_output=True, text=True).stdout.strip()


def debian_release():
    with open("/etc/debian_version") as f:
        return f.read().strip().split(".")[0]


def main():
    runs, files = words()
    index = lambda c: ord(c) - ord("a")
    unigrams = collections.Counter(index(c) for w in runs for c in w)
    pairs = collections.Counter()
    starts = collections.Counter()  # the first two letters of a word
    for w in runs:
        previous = BOUNDARY
        for c in w:
            pairs[(previous, index(c))] += 1
            previous = index(c)
        pairs[(previous, BOUNDARY)] += 1
        if len(w) >= 2:
            starts[(index(w[0]), index(w[1]))] += 1
    letters = sum(unigrams.values())
    share = [unigrams[u] / letters for u in range(LETTERS)]
    ends = len(runs) / letters  # a word ends after this share of letters
    # What follows a letter, smoothed toward the jumble, so that a rare letter's row rests on the
    # figures of all text where it has few counts of its own.
    alpha = 8.0

    def jumble(u):
        """The share of what follows a letter that is u, in a jumble of English's letters with
        its words' lengths: a letter at its frequency unless the word ends."""
        return ends if u == BOUNDARY else (1 - ends) * share[u]

    def figure(before, u):
        if before == UNREAD or u == UNREAD or (before == BOUNDARY and u == BOUNDARY):
            return 0
        if before == BOUNDARY:
            q = (pairs[(BOUNDARY, u)] + alpha * share[u]) / (len(runs) + alpha)
            return clamp(8 * math.log2(q / share[u]))
        row = sum(pairs[(before, v)] for v in range(LETTERS + 1))
        q = (pairs[(before, u)] + alpha * jumble(u)) / (row + alpha)
        return clamp(8 * math.log2(q / jumble(u)))

    def start_figure(first, u):
        """u after `first`, the first letter of a word: the second letter by the words that start
        with `first`; a boundary or a code not read as after `first` anywhere (a word of one
        letter is weighed by the score's word shapes)."""
        if u >= LETTERS:
            return figure(first, u)
        row = sum(1 for w in runs if w[0] == chr(ord("a") + first))
        q = (starts[(first, u)] + alpha * jumble(u)) / (row + alpha)
        return clamp(8 * math.log2(q / jumble(u)))

    print(HEADER.format(release=debian_release(), version=package_version(), letters=letters,
                        words=len(runs), files=len(files), left_out=", ".join(LEFT_OUT)))
    print("const std::int8_t kLetterPairs[kPairContexts][kPairClasses] = {")
    for before in range(CONTEXTS):
        name = (chr(ord("a") + before) if before < LETTERS else
                "a boundary" if before == BOUNDARY else
                "a code the table does not read" if before == UNREAD else
                chr(ord("a") + before - CLASSES) + " first in a word")
        values = [figure(before, u) if before < CLASSES else start_figure(before - CLASSES, u)
                  for u in range(CLASSES)]
        print(f"    // after {name}\n    {{")
        print(lines(values, "        "))
        print("    },")
    print("};")
    print(FOOTER)


LOWEST, HIGHEST = -48, 48


def clamp(value):
    return max(LOWEST, min(HIGHEST, round(value)))


def lines(values, indent):
    """The values, 14 a line."""
    cells = [f"{v:>3}" for v in values]
    return ",\n".join(indent + ", ".join(cells[i:i + 14]) for i in range(0, len(cells), 14))


HEADER = """// The figures of English text that the text score reads a window of letters with: how much more
// often English writes each letter after each other one (first in a word, second after a word's
// first, or last) than a jumble of its letters does. Written by bench/englishpairs.py; do not
// edit by hand.
//
// Source: the fortune cookies of Debian {release}'s package fortunes {version} (from
// fortune-mod; /usr/share/games/fortunes: quotations, jokes, definitions, poems and songs, short
// stories), {files} files of them, leaving out those of program code, shell sessions, chat logs
// and drawings:
//   {left_out}
// {letters} letters in {words} words, a word being a run of letters between blanks, symbols or
// digits, letter case aside.
//
// kLetterPairs[b][u], in eighths of a bit, u after b, each a letter a to z, a boundary (a blank, a
// symbol, a digit) or a code the table does not read: for letters b and u, 8 * log2(P(u | b) /
// ((1 - e) * P(u))), P(u | b) the share of what follows b that is u (the end of the word among
// what follows), P(u) u's share of letters and e the share of letters a word ends after; a letter
// u after a boundary, 8 * log2(P(u first) / P(u)); a boundary after a letter b, 8 * log2(P(b last)
// / e). Then the rows after a letter b first in a word: a letter u by the share of the words
// starting with b whose second letter is u (ks, pv hardly ever), the rest as after b. Smoothed
// toward the jumble, clamped to [{lowest}, {highest}]; 0 for a code not read and two boundaries.
#include "rank/englishtext.h"

namespace quorvel {{

// The order of the classes: a to z, a boundary, a code the table does not read; of the rows,
// those and then a to z first in a word.
""".replace("{lowest}", str(LOWEST)).replace("{highest}", str(HIGHEST))

FOOTER = """
}  // namespace quorvel"""

if __name__ == "__main__":
    main()
