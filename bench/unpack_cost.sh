#!/usr/bin/env bash
# What "-unpack" costs the whole process on the 32 MiB GBA-like ROM of gbagen (406 streams among
# 6,705 decoys): the search through every byte without it and with it, side by side in one
# hyperfine run, the n-th hit past the last and the list of every hit; and the largest resident
# set of each (/usr/bin/time -v), with the hits each finds.
# Usage: bench/unpack_cost.sh [BUILD] [RUNS]
#   BUILD  the build folder that holds quorvel and bench/gbagen (default: build-bench)
#   RUNS   hyperfine runs of each command (default 100, after 10 warm-up runs)
# Needs hyperfine; the ROM goes to a temporary folder, removed after.
set -euo pipefail
build=$(realpath "${1:-build-bench}")
runs=${2:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/gbagen" >"$work/gba32.gba"
cat "$work/gba32.gba" >/dev/null  # into the page cache
tool="$build/quorvel $work/gba32.gba *rincess -autocaps P"

echo "== hits"
for extra in "" "-unpack"; do
  printf '%-8s %s\n' "${extra:-plain}" "$($tool $extra -all | tail -1)"
done
echo "== time"
hyperfine -N -w 10 -r "$runs" \
  -n plain "$tool -disp 2147483647" -n unpack "$tool -unpack -disp 2147483647" \
  -n "plain -all" "$tool -all" -n "unpack -all" "$tool -unpack -all"
echo "== memory"
for extra in "" "-unpack"; do
  rss=$(/usr/bin/time -v $tool $extra -all 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p')
  printf '%-8s %s KiB\n' "${extra:-plain}" "$rss"
done
