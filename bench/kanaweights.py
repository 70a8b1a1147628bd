#!/usr/bin/env python3
# Measures the kana figures of the text score (src/rank/kanatext-figures.cpp) and writes that file: how
# often each kana follows another in Japanese, from the Japanese message catalogues that Debian
# installs, read as kana by MeCab. Needs gettext (msgunfmt), mecab and mecab-ipadic-utf8.
# `bench/kanaweights.py > src/rank/kanatext-figures.cpp`; the build never runs it.
import collections, glob, math, re, subprocess, sys

GOJUON = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん"
SMALL = "ぁぃぅぇぉっゃゅょゎ"
UNITS = list(GOJUON) + list(SMALL) + ["゛", "゜", "ー"]
BOUNDARY = len(UNITS)
INDEX = {c: i for i, c in enumerate(UNITS)}
VOICED, VOICED_BASES = "がぎぐげござじずぜぞだぢづでどばびぶべぼゔ", "かきくけこさしすせそたちつてとはひふへほう"
SEMI, SEMI_BASES = "ぱぴぷぺぽ", "はひふへほ"
FOLD = {"ゐ": "い", "ゑ": "え", "ゕ": "か", "ゖ": "け"}


def units(kana):
    """The units of a reading, as an 8-bit font stores them, or None if it holds anything else."""
    out = []
    for c in kana:
        if 0x30A1 <= ord(c) <= 0x30F6:
            c = chr(ord(c) - 0x60)
        c = FOLD.get(c, c)
        if c in VOICED:
            out += [INDEX[VOICED_BASES[VOICED.index(c)]], INDEX["゛"]]
        elif c in SEMI:
            out += [INDEX[SEMI_BASES[SEMI.index(c)]], INDEX["゜"]]
        elif c in INDEX:
            out.append(INDEX[c])
        else:
            return None
    return out


def messages():
    """The translated texts of every Japanese message catalogue, one a line."""
    texts = []
    for path in sorted(glob.glob("/usr/share/locale/ja/LC_MESSAGES/*.mo")):
        # A catalogue not in UTF-8 gives replacement characters, which end a run as any symbol.
        po = subprocess.run(["msgunfmt", "--no-wrap", path], capture_output=True).stdout.decode(
            "utf-8", "replace")
        current = None
        for line in po.split("\n"):
            match = re.match(r'msgstr(\[\d+\])? "(.*)"$', line)
            if match:
                current = [match.group(2)]
                texts.append(current)
            elif line.startswith('"') and current is not None:
                current.append(line[1:-1])
            else:
                current = None
    out = []
    for parts in texts:
        text = re.sub(r'\\.', "　", "".join(parts))
        if not any("\u3040" <= c <= "\u9fff" for c in text):
            continue
        text = re.sub(r"%[-+ #0-9.*$lhjztLqI]*[a-zA-Z%]", "　", text)
        out.append(re.sub(r"[\x00-\x7f]+", "　", text))
    return out


def runs(texts):
    """Runs of kana units between punctuation and after particles, as games put blanks."""
    parsed = subprocess.run(["mecab"], input="\n".join(texts) + "\n", capture_output=True,
                            text=True).stdout
    result, current, after_particle = [], [], False
    for line in parsed.split("\n"):
        if line == "EOS" or not line:
            result.append(current)
            current, after_particle = [], False
            continue
        surface, features = line.split("\t", 1)
        fields = features.split(",")
        reading = fields[7] if len(fields) > 7 and fields[7] != "*" else surface
        found = units(reading) if fields[0] != "記号" else None
        if found is None:
            result.append(current)
            current, after_particle = [], False
            continue
        particle = fields[0] in ("助詞", "助動詞")
        if after_particle and not particle:
            result.append(current)
            current = []
        current += found
        after_particle = particle
    result.append(current)
    return [r for r in result if r]


# What Japanese never writes, whatever a corpus holds: a mark, a small kana or ー first in a
# run; ゛ after a kana that has no voiced form, ゜ after one that has no semi-voiced form; ゃ ゅ ょ
# after a kana of another column than い's (a mark between: ぎゃ is stored き゛ゃ).
MARKS = (INDEX["゛"], INDEX["゜"])
TAKES_DAKUTEN = {INDEX[c] for c in "かきくけこさしすせそたちつてとはひふへほう"}
TAKES_HANDAKUTEN = {INDEX[c] for c in "はひふへほ"}
NEVER_FIRST = {INDEX[c] for c in SMALL + "゛゜ー"}
YOON = {INDEX[c] for c in "ゃゅょ"}
I_COLUMN = {INDEX[c] for c in "きしちにひみり"}
IMPOSSIBLE = -64


def impossible(before, u):
    if before == BOUNDARY:
        return u in NEVER_FIRST
    if u == INDEX["゛"]:
        return before not in TAKES_DAKUTEN
    if u == INDEX["゜"]:
        return before not in TAKES_HANDAKUTEN
    return u in YOON and before not in I_COLUMN and before not in MARKS


def main():
    counted = runs(messages())
    unigrams = collections.Counter(u for run in counted for u in run)
    pairs = collections.Counter()
    for run in counted:
        previous = BOUNDARY
        for u in run:
            pairs[(previous, u)] += 1
            previous = u
        pairs[(previous, BOUNDARY)] += 1
    total = sum(unigrams.values())
    ends = len(counted) / total
    p = [(unigrams[u] + 1) / (total + BOUNDARY) for u in range(BOUNDARY)]
    # Interpolated with the unigrams, so that a rare context follows the figures of all text.
    alpha = 8.0

    def follows(before, u):
        if impossible(before, u):
            return IMPOSSIBLE
        row = sum(pairs[(before, v)] for v in range(BOUNDARY + 1))
        q = (pairs[(before, u)] + alpha * p[u]) / (row + alpha)
        return max(-64, min(48, round(8 * math.log2(q * 46))))

    def alone(u):
        return max(-64, min(48, round(8 * math.log2(p[u] * 46))))

    def end(before):
        row = sum(pairs[(before, v)] for v in range(BOUNDARY + 1))
        q = (pairs[(before, BOUNDARY)] + alpha * ends) / (row + alpha)
        return max(-48, min(32, round(8 * math.log2(q / ends))))

    print(HEADER.format(units=total, runs=len(counted), order="".join(UNITS)))
    def lines(values, indent):
        """The values, 15 a line."""
        cells = [f"{v:>3}" for v in values]
        return ",\n".join(indent + ", ".join(cells[i:i + 15]) for i in range(0, len(cells), 15))

    print("constexpr std::int8_t kFollows[kKanaUnits + 2][kKanaUnits] = {")
    for before in range(BOUNDARY + 2):
        name = (UNITS[before] if before < BOUNDARY else
                "a boundary" if before == BOUNDARY else "a code the table does not read")
        values = [follows(before, u) if before <= BOUNDARY else alone(u) for u in range(BOUNDARY)]
        print(f"    // after {name}\n    {{")
        print(lines(values, "        "))
        print("    },")
    print("};\n")
    print("constexpr std::int8_t kEnds[kKanaUnits] = {")
    print(lines([end(u) for u in range(BOUNDARY)], "    "))
    print("};")
    print(FOOTER)


HEADER = """// The figures of Japanese kana text that the text score reads a window of kana with: how much
// more often each kana follows each other one (or stands first, or last) in Japanese than in a
// jumble of kana. Written by bench/kanaweights.py; do not edit by hand.
//
// Source: the Japanese message catalogues of Debian 12 (/usr/share/locale/ja/LC_MESSAGES/*.mo,
// the translations of the programs a Debian system installs), read as kana by MeCab 0.996 with
// IPADIC 2.7.0: {units} units of kana in {runs} runs, a run ending at punctuation and after a
// particle or an auxiliary verb, where 8-bit games put a blank. Units are stored as 8-bit fonts
// store them: hiragana and katakana as one, a voiced kana as its base and its mark. Catalogues of
// programs favour katakana loan words (ファイル, デバイス) more than games do; the figures of what
// follows what are those of the language all the same.
//
// kFollows[b][u]: 8 * log2(P(u | b) / (1/46)) in eighths of a bit, P(u | b) the share of units
// after b that are u (b a boundary for the first of a run), smoothed toward all text, and -64
// where Japanese never writes u after b (a mark, a small kana or ー first; ゛ after a kana with no
// voiced form, ゜ after one with no semi-voiced form; ゃゅょ after a kana outside the い column);
// after a code the table does not read, which may be a kana of the other script, 8 * log2(P(u) /
// (1/46)). kEnds[u]: 8 * log2(P(run ends | u) / P(run ends)). Clamped to [-64, 48] and [-48, 32].
#include "rank/kanatext.h"

namespace quorvel {{
namespace {{

// The order of units: {order}
"""

FOOTER = """
}  // namespace

std::int32_t kanaFollows(std::uint8_t before, std::uint8_t unit) { return kFollows[before][unit]; }

std::int32_t kanaEnds(std::uint8_t unit) { return kEnds[unit]; }

}  // namespace quorvel"""

if __name__ == "__main__":
    main()
