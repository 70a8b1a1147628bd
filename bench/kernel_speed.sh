#!/usr/bin/env bash
# The speed of the scan's loop in the whole process, against an older build: each search read
# through 1 GiB of random bytes in the page cache by both binaries in one hyperfine run, and the
# instructions each spends on 32 MiB of the same bytes counted by callgrind (which the machine's
# load does not move).
# Usage: bench/kernel_speed.sh REFERENCE [QUORVEL] [RUNS]
#   REFERENCE  the older build's quorvel binary; a search it does not make as this build does (it
#              answers a small probe file otherwise) is run by QUORVEL alone
#   QUORVEL    this build's (default: build/quorvel)
#   RUNS       hyperfine runs of each command (default 15, after 3 warm-up runs)
# QUORVEL_KERNEL=sse2 or =portable in the environment picks those kernels in builds that know it.
# Needs hyperfine, jq and valgrind; the files go to a temporary folder, removed after.
set -euo pipefail

if [[ $# -lt 1 ]]; then
  sed -n '6,12p' "$0" >&2
  exit 2
fi
reference=$(realpath "$1")
quorvel=$(realpath "${2:-build/quorvel}")
runs=${3:-15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "== random bytes in $work"
head -c $((1 << 30)) /dev/urandom >big.bin
head -c $((32 << 20)) big.bin >small.bin
# Codes a table fixes for two letters; and entries of two letters, as a game's compressor keeps,
# through which "princess" has several spellings.
printf '70=p\n73=s\n' >pins.tbl
printf '80=in\n81=ss\n82=ce\n83=pr\n84=es\n' >pairs.tbl
head -c 64 big.bin >probe.bin
# A spelling of "princess" through pairs.tbl ("pr", "in", then c e s s), which a build without
# spellings does not find.
printf '\x83\x80cess..' >spelled.bin
cat big.bin >/dev/null # into the page cache

# name|arguments after the file[|probe file]; each run asks for the hit after the last there can
# be, so that it reads the whole file whatever it finds.
all="-disp 2147483647"
cases=(
  "word|qwertyuiop"
  "leading wildcard|*rincess"
  "-16le|qwertyuiop -16le"
  "-16be|qwertyuiop -16be"
  "-phrase|'The Princess' -phrase"
  "pins (-tbl)|princess -tbl pins.tbl"
  "-anyorder|'KONAMI INDUSTRY' -anyorder"
  "spellings (-tbl)|princess -tbl pairs.tbl|spelled.bin"
)

# Instructions of one run on the 32 MiB file.
instructions() {
  eval "valgrind --tool=callgrind --callgrind-out-file=/dev/null $1 small.bin $2" 2>&1 >/dev/null |
    sed -n 's/.*refs: *\([0-9,]*\).*/\1/p' | tr -d ,
}

rows=()
for entry in "${cases[@]}"; do
  IFS='|' read -r name args probe <<<"$entry"
  # The reference is timed only where it answers the probe as this build does (the first hit).
  probe=${probe:-probe.bin}
  commands=()
  if [[ "$(eval "\"$reference\" $probe $args" 2>&1; echo "status $?")" == \
    "$(eval "\"$quorvel\" $probe $args" 2>&1; echo "status $?")" ]]; then
    commands=("$reference big.bin $args $all")
  fi
  args="$args $all"
  commands+=("$quorvel big.bin $args")
  echo "== $name: quorvel FILE $args"
  hyperfine -N -w 3 -r "$runs" --export-json run.json "${commands[@]}"
  mean() { jq -r ".results[$1].mean * 1000 | . * 10 | round / 10" run.json; }
  user() { jq -r ".results[$1].user * 1000 | . * 10 | round / 10" run.json; }
  ours=$(instructions "$quorvel" "$args")
  if [[ ${#commands[@]} -eq 2 ]]; then
    theirs=$(instructions "$reference" "$args")
    rows+=("| $name | $(mean 0) ms ($(user 0) user) | $(mean 1) ms ($(user 1) user) | $(jq -r \
      '(.results[1].mean / .results[0].mean) * 100 | round / 100' run.json) | $theirs | $ours \
| $(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.3f", a / b }') |")
  else
    rows+=("| $name | | $(mean 0) ms ($(user 0) user) | | | $ours | |")
  fi
done

echo
echo "reference: $reference"
echo "this build: $quorvel"
echo
echo "| search | reference, 1 GiB | this build, 1 GiB | ratio | reference, instructions on 32 MiB | this build | ratio |"
echo "| --- | ---: | ---: | ---: | ---: | ---: | ---: |"
printf '%s\n' "${rows[@]}"
