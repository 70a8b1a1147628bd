// The figures of English text that the text score reads a window of letters with: how much more
// often English writes each letter after each other one (or first in a word, or last) than a
// jumble of its letters does. Written by bench/englishpairs.py; do not edit by hand.
//
// Source: the fortune cookies of Debian 12's package fortunes 1:1.99.1-7.3 (from
// fortune-mod; /usr/share/games/fortunes: quotations, jokes, definitions, poems and songs, short
// stories), 36 files of them, leaving out those of program code, shell sessions, chat logs
// and drawings:
//   ascii-art, computers, debian, knghtbrd, linux, linuxcookie, perl
// 1577950 letters in 365731 words, a word being a run of letters between blanks, symbols or
// digits, letter case aside.
//
// kLetterPairs[b][u], in eighths of a bit, u after b, each a letter a to z, a boundary (a blank, a
// symbol, a digit) or a code the table does not read: for letters b and u, 8 * log2(P(u | b) /
// ((1 - e) * P(u))), P(u | b) the share of what follows b that is u (the end of the word among
// what follows), P(u) u's share of letters and e the share of letters a word ends after; a letter
// u after a boundary, 8 * log2(P(u first) / P(u)); a boundary after a letter b, 8 * log2(P(b last)
// / e). Smoothed toward the jumble; 0 for a code not read and for two boundaries. Clamped to
// [-48, 48].
#include "rank/englishtext.h"

namespace quorvel {

// The order of the classes: a to z, a boundary, a code the table does not read.

const std::int8_t kLetterPairs[kPairClasses][kPairClasses] = {
    // after a
    {
        -48,   5,   7,   2, -48, -10,   1, -32,  -6,  -9,  11,  11,   5,  15,
        -42,   1, -23,  10,   5,   7,  -6,  14,  -5,   6,   8,  10, -10,   0
    },
    // after b
    {
          5,  -1, -40, -48,  14, -42, -42, -48,   1,  14, -48,  13, -24, -48,
          7, -48, -48,   3, -10, -27,  19, -17, -45, -30,  13, -35, -25,   0
    },
    // after c
    {
         11, -48,  -1, -41,   6, -48, -48,  16,   0, -41,  25,  -1, -48, -48,
         12, -43,   1,  -1, -22,   2,   4, -48, -48, -48,  -7, -15, -22,   0
    },
    // after d
    {
         -3, -30, -44, -11,   4, -37, -12, -42,   4,  -3, -44, -15, -22, -23,
          5, -37, -25,  -7,  -6, -48,  -3,  -7, -21, -48,   0, -23,   9,   0
    },
    // after e
    {
         -2, -21,   0,   7, -13,  -8, -14, -35, -19, -17, -17,   1,   0,   5,
        -23,  -4,   8,  12,   4,  -9, -31,  11,  -9,  22,  -3,  -9,   5,   0
    },
    // after f
    {
          0, -48, -48, -48,   0,  12, -46, -48,   6, -46, -38,  -2, -40, -48,
         12, -48, -48,   6, -38,  -9,   6, -48, -42, -48, -21, -48,   5,   0
    },
    // after g
    {
         -2, -42, -48, -37,   5, -41,  -4,  11,   1, -48, -48,  -3, -25, -13,
          5, -43, -48,   4,  -6, -35,   3, -48, -38, -48, -12, -37,   5,   0
    },
    // after h
    {
         12, -33, -48, -48,  18, -39, -48, -46,   9, -48, -48, -34, -29, -28,
          4, -48, -25, -15, -36, -10,  -5, -48, -36, -48,  -5, -47,  -9,   0
    },
    // after i
    {
        -14,  -6,  11,   2, -10,   8,   8, -48, -44, -38,   4,   6,   6,  18,
         -3,  -7,  -3,  -4,  11,   7, -27,  13, -48,   5, -48,  22, -17,   0
    },
    // after j
    {
          8, -42, -48, -48,   5, -33, -48, -48,  -8, -48, -48, -48, -47, -48,
         17, -43, -48, -17, -48, -48,  31, -18, -48, -48, -48, -48, -14,   0
    },
    // after k
    {
        -11, -30, -48, -44,  15, -15, -38, -30,  10, -14, -25,  -7, -30,   6,
        -23, -38, -48, -30,   2, -40, -22, -48, -20, -48,  -4, -28,   3,   0
    },
    // after l
    {
          4, -16, -27,   8,   7,  -4, -28, -48,   9, -48,  -1,  17, -19, -48,
          2, -15, -32, -39, -10, -16,  -3,  -5, -10, -48,  16,  -6,  -4,   0
    },
    // after m
    {
         13,   9, -24, -48,  11, -29, -48, -48,   6, -48, -48, -35,   1, -38,
          6,  15, -42, -31,  -9, -48,   4, -48, -47, -39,   9, -48,  -5,   0
    },
    // after n
    {
         -8, -29,   5,  18,   0, -15,  23, -37,  -6,  -2,   7, -15, -27, -17,
          2, -39,   1, -42,  -2,   2, -14,  -8, -42, -21,  -1, -11,   3,   0
    },
    // after o
    {
        -29,  -1,  -6,  -3, -28,  18,  -5, -25, -20, -16,   3,   0,  11,  12,
         -7,   5, -25,  11,  -7,  -3,  21,   9,  10,  -3, -15,   2,  -6,   0
    },
    // after p
    {
          6, -37, -44, -45,   8, -43, -30,  -1,   1, -48, -34,  14, -27, -48,
          7,  14, -48,  12,  -9,  -8,   6, -48, -42, -44, -10, -36, -11,   0
    },
    // after q
    {
        -48, -48, -48, -48, -36, -30, -48, -48, -48, -48, -48, -48, -48, -48,
         -2, -48, -48, -48, -48, -48,  41, -48, -26, -48, -39, -48,  -6,   0
    },
    // after r
    {
          1, -13,  -7,   0,  10, -15,  -4, -39,   4, -36,   8, -10,  -3, -11,
          4, -13, -22, -10,   1,  -5,  -1,  -4, -27, -18,   9, -25,   0,   0
    },
    // after s
    {
         -7, -26,  -2, -38,   1, -28, -43,   1,  -1, -38,   1, -18, -10, -24,
         -1,   5,   3, -48,  -3,   7,   1, -48, -14, -48, -12, -29,   7,   0
    },
    // after t
    {
         -4, -39, -17, -41,  -1, -40, -48,  23,   3, -39, -48, -15, -30, -48,
          5, -48, -48,  -5,  -8, -15,  -2, -40,  -8, -48,  -1,   3,   2,   0
    },
    // after u
    {
        -11,   4,   7,  -4, -13, -13,  10, -43,  -9, -30, -26,  10,   6,   8,
        -34,  11, -20,  13,  11,   7, -39, -25, -48,  -7, -15,   4,  -7,   0
    },
    // after v
    {
          0, -48, -48, -48,  23, -48, -48, -48,  12, -48, -48, -48, -35, -48,
         -4, -48, -48, -42, -42, -48, -25, -48, -48, -48, -17, -48, -35,   0
    },
    // after w
    {
         11, -34, -45, -32,   5, -32, -48,  19,  13, -48, -24, -19, -37,  -5,
          8, -48, -48, -10, -12, -48, -41, -48, -47, -45, -18, -29,  -8,   0
    },
    // after x
    {
          2, -30,  19, -48,  -4, -21, -44, -14,   8, -48, -48, -22, -48, -48,
        -23,  30,   1, -47, -48,   7,  -7,  -8, -29,  24,   1, -48,   0,   0
    },
    // after y
    {
        -27,  -8, -17, -30, -11, -45, -33, -48, -15, -47, -38, -12, -15, -28,
         15, -14, -28, -33,  -2, -18, -41, -47, -17, -30, -48, -16,  11,   0
    },
    // after z
    {
         12, -22, -31, -48,  15, -48, -11, -23,   6, -48, -15,  -4, -14, -18,
          1, -48, -48, -39,  -7, -48, -11, -21, -15, -48,  11,  48,  -9,   0
    },
    // after a boundary
    {
          3,  12,   5,   0, -19,   7,   1,  -2,   1,  14,  -2,  -4,   6, -11,
         -4,   7,  11, -11,   2,   6, -11,  -6,  12, -13,   1,  -8,   0,   0
    },
    // after a code the table does not read
    {
          0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
          0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0
    },
};

}  // namespace quorvel
