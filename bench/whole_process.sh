#!/usr/bin/env bash
# Whole-process benchmark: quorvel against ripgrep on ROM-like files in the page cache (wall time
# on 1 GiB in bytes and in 16-bit units, 4 GiB against 1 GiB, peak memory on 4 GiB, CPU time on a
# 4 KiB ROM).
# Usage: bench/whole_process.sh [BUILD_DIR]   with a build made with -DQUORVEL_BENCH=ON.
# Needs hyperfine, ripgrep (rg), jq and GNU time; the files go to a temporary folder, removed after.
set -euo pipefail

build=${1:-build-bench}
quorvel=$(realpath "$build/quorvel")
romgen=$(realpath "$build/bench/romgen")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "== generating ROM-like files in $work"
"$romgen" $((1 << 30)) >rom1g
"$romgen" $((4 << 30)) >rom4g
"$romgen" 4096 >rom4k
cat rom1g rom4g rom4k >/dev/null # into the page cache
"$quorvel" rom1g princess | tail -1

echo "== 1 GiB: quorvel against ripgrep (the word is absent: both read the whole file)"
# -i: rg -c exits with 1 when nothing matches.
hyperfine -N -i --warmup 3 --runs 20 --export-json 1g.json \
  "$quorvel rom1g princess" "rg -a -c -F princess rom1g" \
  "$quorvel rom1g princess -16le" "$quorvel rom1g princess -16be" \
  "$quorvel rom1g 'The Princess' -phrase" "rg -a -c -F 'The Princess' rom1g"

echo "== 4 GiB"
hyperfine -N --warmup 1 --runs 5 --export-json 4g.json "$quorvel rom4g princess"
/usr/bin/time -v "$quorvel" rom4g princess 2>time4g.txt >/dev/null
rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' time4g.txt)

echo "== 4 KiB"
hyperfine -N --warmup 20 --runs 500 --export-json 4k.json "$quorvel rom4k princess"

mean() { jq -r ".results[$2].mean" "$1"; }
cpu4k=$(jq -r '.results[0] | (.user + .system) * 1000' 4k.json)
echo "== summary"
awk -v q="$(mean 1g.json 0)" -v r="$(mean 1g.json 1)" -v g4="$(mean 4g.json 0)" \
  -v le="$(mean 1g.json 2)" -v be="$(mean 1g.json 3)" \
  -v ph="$(mean 1g.json 4)" -v rph="$(mean 1g.json 5)" \
  -v rss="$rss" -v cpu="$cpu4k" 'BEGIN {
    printf "1 GiB wall: quorvel %.1f ms, rg %.1f ms, ratio %.2f (target <= 1.5)\n", q * 1000, r * 1000, q / r
    printf "1 GiB wall, 16-bit: -16le %.1f ms (%.2f x rg), -16be %.1f ms (%.2f x rg) (target <= 2)\n", le * 1000, le / r, be * 1000, be / r
    printf "1 GiB wall, 12-character phrase: %.1f ms, rg %.1f ms, ratio %.2f (target <= 1.5)\n", ph * 1000, rph * 1000, ph / rph
    printf "4 GiB wall: %.1f ms, %.2f x the 1 GiB time (target <= 4.5)\n", g4 * 1000, g4 / q
    printf "4 GiB peak RSS: %.1f MiB (target <= 128)\n", rss / 1024
    printf "4 KiB CPU time (user + system): %.2f ms (target < 2)\n", cpu
  }'
