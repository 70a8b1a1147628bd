#!/usr/bin/env bash
# Quorvel side by side with ripgrep, and with an earlier build of Quorvel, on the inputs of a
# whole game, in one run: a folder of 10,000 small files, an ISO of 40 files against the same
# files as a folder, a raw image of that ISO against the ISO, one 1 GiB file (the plain search
# against the earlier build, and "-all" against `rg -a -c`), "-pointers" against the scan, and
# "-rank -all" against "-all" with a million hits and past the lines a ranking keeps. Every input
# is in the page cache; hyperfine interleaves nothing, so the runs of a row follow each other.
# Usage: bench/speed.sh QUORVEL [REFERENCE_QUORVEL] [RUNS]
# Needs hyperfine, jq, ripgrep and genisoimage; about 4 GiB of scratch space in TMPDIR, removed
# after. gamegen (bench/gamegen.cpp) is built beside the files.
set -euo pipefail

quorvel=$(realpath "$1")
reference=${2:+$(realpath "$2")}
runs=${3:-10}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
c++ -O2 -std=c++20 -I"$here" "$here/gamegen.cpp" -o gamegen

echo "== inputs in $work"
./gamegen folder small 10000 20260101 65536 >/dev/null
mkdir -p big
for i in $(seq 0 39); do head -c $((16 << 20)) /dev/urandom >"big/f$i.bin"; done
genisoimage -quiet -o game.iso big
./gamegen rawof game.iso game.bin
head -c $((1 << 30)) /dev/urandom >one.bin
cat "$here/../examples/script.nes" one.bin >script.bin
head -c $((256 << 20)) one.bin >hits.bin
head -c $((768 << 20)) one.bin >many.bin
cat one.bin script.bin hits.bin many.bin game.iso game.bin >/dev/null
find small big -type f -print0 | xargs -0 cat >/dev/null

# row NAME COMMAND...: hyperfine over the commands, their mean times kept as NAME.json.
row() {
  local name=$1
  shift
  echo "== $name"
  hyperfine -N -i --warmup 2 --runs "$runs" --output=null --export-json "$name.json" "$@" |
    grep -E '^ +Time|±' || true
}
mean() { jq -r ".results[$2].mean" "$1.json"; }
ratio() { awk -v a="$(mean "$1" "$2")" -v b="$(mean "$1" "$3")" 'BEGIN { printf "%.2f", a / b }'; }

row folder "$quorvel small princess -all" "rg -a -c princess small"
row iso "$quorvel game.iso princess -all" "$quorvel big princess -all"
row raw "$quorvel game.bin princess -all" "$quorvel game.iso princess -all"
if [ -n "$reference" ]; then
  row plain "$quorvel one.bin qwertyuiop" "$reference one.bin qwertyuiop"
fi
row all "$quorvel one.bin qwertyuiop -all" "rg -a -c qwertyuiop one.bin"
row pointers "$quorvel script.bin castle -pointers" "$quorvel script.bin castle -all"
row rank "$quorvel hits.bin an -rank -all" "$quorvel hits.bin an -all"
row past "$quorvel many.bin an -rank -all" "$quorvel many.bin an -all"

echo "== ratios (the first command's time over the second's)"
echo "folder of 10,000 files, -all, against rg:          $(ratio folder 0 1)"
echo "ISO of 40 files against the same files as a folder: $(ratio iso 0 1)"
echo "raw image against its ISO:                          $(ratio raw 0 1)"
[ -n "$reference" ] && echo "1 GiB, plain search, against the reference build: $(ratio plain 0 1)"
echo "1 GiB, -all, against rg -a -c:                      $(ratio all 0 1)"
echo "-pointers against the scan (-all):                  $(ratio pointers 0 1)"
echo "-rank -all against -all, 1 M hits:                  $(ratio rank 0 1)"
echo "-rank -all against -all, past the lines kept:       $(ratio past 0 1)"
echo "== peak RSS (KiB)"
for args in "small princess -all" "game.bin princess -all" "one.bin qwertyuiop -all" \
            "hits.bin an -rank -all" "many.bin an -rank -all"; do
  # shellcheck disable=SC2086
  printf '%-28s %s\n' "$args" "$(/usr/bin/time -f %M "$quorvel" $args 2>&1 >/dev/null | tail -1)"
done
