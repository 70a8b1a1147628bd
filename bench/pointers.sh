#!/usr/bin/env bash
# Whole-process benchmark of "-pointers" on 1 GiB: ROM-like bytes with the script of
# examples/script.nes (without its header) at 512 MiB, searched with and without "-pointers", the
# relative way and with a base, for one hit and for "-all"; the plain scan of an absent word over
# the same file for scale. Each run's answer is checked first: the table at 512 MiB + 0x1F10 must
# be found.
# Usage: bench/pointers.sh [BUILD_DIR]   with a build made with -DQUORVEL_BENCH=ON.
# Needs hyperfine, jq and GNU time; the files go to a temporary folder, removed after.
set -euo pipefail

build=${1:-build-bench}
quorvel=$(realpath "$build/quorvel")
romgen=$(realpath "$build/bench/romgen")
script=$(realpath "$(dirname "$0")/../examples/script.nes")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "== generating 1 GiB in $work"
"$romgen" $((1 << 30)) >rom1g
tail -c +17 "$script" >script.bin
dd if=script.bin of=rom1g bs=1M seek=512 conv=notrunc status=none
cat rom1g >/dev/null # into the page cache

base=m1FFF8000 # the script's values are offsets + 0x8000 from its own start, at 512 MiB
# The report goes to a file first: grep -q stops reading at the first match, and the tool would
# then fail on a closed pipe with more than a pipe's worth of lines still to write.
check() {
  "$quorvel" "$@" >report.txt
  grep -q 'Pointer: 0x20001F16 ' report.txt || { echo "wrong answer: $*" >&2; exit 1; }
}
check rom1g '*rincess' -autocaps P -pointers
check rom1g '*rincess' -autocaps P -pointers -base "$base"
"$quorvel" rom1g castle -all -pointers -base "$base" >list.txt
grep -Eq '0x2000081C \(536872988\)  pointers [1-9]' list.txt || { echo "wrong answer: -all" >&2; exit 1; }

hyperfine -N -i --warmup 1 --runs 10 --export-json p.json \
  "$quorvel rom1g princess" \
  "$quorvel rom1g *rincess -autocaps P" \
  "$quorvel rom1g *rincess -autocaps P -pointers" \
  "$quorvel rom1g *rincess -autocaps P -pointers -base $base" \
  "$quorvel rom1g castle -all" \
  "$quorvel rom1g castle -all -pointers -base $base"
/usr/bin/time -v "$quorvel" rom1g '*rincess' -autocaps P -pointers 2>time.txt >/dev/null
rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' time.txt)

mean() { jq -r ".results[$1].mean" p.json; }
awk -v scan="$(mean 0)" -v hit="$(mean 1)" -v rel="$(mean 2)" -v exact="$(mean 3)" \
  -v all="$(mean 4)" -v allp="$(mean 5)" -v rss="$rss" 'BEGIN {
    printf "scan of 1 GiB, absent word: %.1f ms\n", scan * 1000
    printf "scan to the hit at 512 MiB: %.1f ms\n", hit * 1000
    printf "-pointers, relative way: %.1f ms, the pointer pass %.1f ms: %.2f x the scan of 1 GiB\n", rel * 1000, (rel - hit) * 1000, (rel - hit) / scan
    printf "-pointers -base: %.1f ms, the pointer pass %.1f ms: %.2f x the scan of 1 GiB\n", exact * 1000, (exact - hit) * 1000, (exact - hit) / scan
    printf "-all: %.1f ms; -all -pointers -base: %.1f ms\n", all * 1000, allp * 1000
    printf "-pointers peak RSS: %.1f MiB\n", rss / 1024
  }'
