#!/usr/bin/env bash
# Whole-process benchmark of the spellings of a search through a table and of "-anyorder": on a
# ROM-like file of 1 GiB in the page cache, "princess" alone and through a dictionary of 128
# pairs, "-anyorder" against a plain word of the same length, and the cost of a table of 16 MiB on
# a ROM of 4 KiB (reading the table and compiling the search through it).
# Usage: bench/spellings_process.sh [BUILD_DIR]   with a build made with -DQUORVEL_BENCH=ON.
# Needs hyperfine, jq and GNU time; the files go to a temporary folder, removed after.
set -euo pipefail

build=${1:-build-bench}
quorvel=$(realpath "$build/quorvel")
romgen=$(realpath "$build/bench/romgen")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "== generating the files in $work"
"$romgen" $((1 << 30)) >rom1g
"$romgen" 4096 >rom4k
# The dictionary of spellings_bench.cpp: 108 frequent pairs of letters and 20 of a letter and the
# blank, at 80 to FF.
pairs="th he in er an re on at en nd ti es or te of ed is it al ar st to nt ng se ha as ou io le ve
co me de hi ri ro ic ne ea ra ce li ch ll be ma si om ur ca el ta la ns di fo ho pe ec pr no ct us
ac ot il tr ly nc et ut ss so rs un lo wa ge ie wh ee wi em ad ol rt po we na ul ni ts mo ow pa im
mi ai sh ir su id os iv ia am fi"
code=128
for pair in $pairs; do printf '%02X=%s\n' $code "$pair"; code=$((code + 1)); done >dte.tbl
for pair in "e " " t" "s " " a" "d " "t " " o" " s" "n " " w" "y " " i" "r " " h" " c" "o " " b" \
  " f" " m" " p"; do
  printf '%02X=%s\n' $code "$pair"
  code=$((code + 1))
done >>dte.tbl
# 16 MiB: the dictionary, then words of 4 to 12 random letters under keys of 2 or 3 bytes.
cp dte.tbl big.tbl
awk 'BEGIN { srand(20260101); size = 0
  while (size < 16 * 1048576 - 1048576) {
    n = 4 + int(rand() * 9); word = ""
    for (i = 0; i < n; i++) word = word sprintf("%c", 97 + int(rand() * 26))
    key = rand() < 0.5 ? sprintf("%04X", int(rand() * 65536)) : sprintf("%06X", int(rand() * 16777216))
    line = key "=" word; print line; size += length(line) + 1 } }' >>big.tbl
cat rom1g rom4k dte.tbl big.tbl >/dev/null # into the page cache
# Every run asks for a hit past the last, so that each reads the whole file.
all="-disp 2147483647"
ls -l big.tbl | awk '{print "big.tbl: " $5 " bytes"}'

echo "== 1 GiB: one spelling against every spelling through the dictionary"
hyperfine -N -i --warmup 2 --runs 10 --export-json spell.json \
  "$quorvel rom1g princess $all" "$quorvel rom1g princess -tbl dte.tbl $all" \
  "$quorvel rom1g 'the princess' $all" "$quorvel rom1g 'the princess' -tbl dte.tbl $all" \
  "$quorvel rom1g princess -16le $all" "$quorvel rom1g princess -16le -tbl dte.tbl $all"

echo "== 1 GiB: -anyorder against a plain word of the same length"
hyperfine -N -i --warmup 2 --runs 10 --export-json any.json \
  "$quorvel rom1g thequickbrownfo $all" "$quorvel rom1g 'KONAMI INDUSTRY' -anyorder $all" \
  "$quorvel rom1g banana $all" "$quorvel rom1g banana -anyorder $all" \
  "$quorvel rom1g thequickbrownfo -16le $all" \
  "$quorvel rom1g 'KONAMI INDUSTRY' -anyorder -16le $all"

echo "== 4 KiB with a table of 16 MiB"
hyperfine -N -i --warmup 2 --runs 10 --export-json big.json \
  "$quorvel rom4k princess" "$quorvel rom4k princess -tbl dte.tbl" \
  "$quorvel rom4k princess -tbl big.tbl"
/usr/bin/time -v "$quorvel" rom4k princess -tbl big.tbl 2>timebig.txt >/dev/null
rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' timebig.txt)

mean() { jq -r ".results[$2].mean" "$1"; }
echo "== summary"
awk -v a="$(mean spell.json 0)" -v b="$(mean spell.json 1)" -v c="$(mean spell.json 2)" \
  -v d="$(mean spell.json 3)" -v e="$(mean spell.json 4)" -v f="$(mean spell.json 5)" 'BEGIN {
    printf "princess: alone %.1f ms, 34 spellings %.1f ms: %.2f x (target: a few times)\n", a * 1000, b * 1000, b / a
    printf "the princess: alone %.1f ms, 233 spellings %.1f ms: %.2f x\n", c * 1000, d * 1000, d / c
    printf "princess -16le: alone %.1f ms, 34 spellings %.1f ms: %.2f x\n", e * 1000, f * 1000, f / e
  }'
awk -v a="$(mean any.json 0)" -v b="$(mean any.json 1)" -v c="$(mean any.json 2)" \
  -v d="$(mean any.json 3)" -v e="$(mean any.json 4)" -v f="$(mean any.json 5)" 'BEGIN {
    printf "15 characters: word %.1f ms, -anyorder %.1f ms: %.2f x (target <= 2)\n", a * 1000, b * 1000, b / a
    printf "6 characters: word %.1f ms, -anyorder %.1f ms: %.2f x (target <= 2)\n", c * 1000, d * 1000, d / c
    printf "15 characters -16le: word %.1f ms, -anyorder %.1f ms: %.2f x (target <= 2)\n", e * 1000, f * 1000, f / e
  }'
awk -v a="$(mean big.json 0)" -v b="$(mean big.json 1)" -v c="$(mean big.json 2)" -v rss="$rss" 'BEGIN {
    printf "4 KiB: no table %.1f ms, dictionary %.1f ms, 16 MiB table %.1f ms, peak RSS %.1f MiB\n", a * 1000, b * 1000, c * 1000, rss / 1024
  }'
