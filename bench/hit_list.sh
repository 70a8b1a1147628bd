#!/usr/bin/env bash
# The cost of a hit in a list: "-all" and "-rank -all" with the same hits, on ROM-like files of
# 150 MiB (147,459 hits of "an") and 1 GiB (992,073), the runs taken in turn so that a busy
# machine slows them alike; with an older build, its "-all" beside them, and its "-rank -all"
# where it has "-rank". Wall times into /dev/null, the fastest and the median of the runs, and the
# peak memory of each.
# Usage: bench/hit_list.sh [BUILD_DIR [OLD_QUORVEL [RUNS]]]   with a build made with
# -DQUORVEL_BENCH=ON. Needs GNU time; the files go to a temporary folder, removed after.
set -euo pipefail

build=${1:-build-bench}
old=${2:-}
runs=${3:-15}
quorvel=$(realpath "$build/quorvel")
romgen=$(realpath "$build/bench/romgen")
[ -n "$old" ] && old=$(realpath "$old")
oldName=$(basename "$(dirname "$(dirname "${old:-.}")")")  # /tmp/q-6a86170/build/quorvel: q-6a86170
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
oldRanks=
if [ -n "$old" ]; then
  : >probe.bin
  "$old" probe.bin an -rank 2>&1 | grep -q Unrecognized || oldRanks=yes
fi

# seconds COMMAND...: the wall time of one run, its output thrown away.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

# summary NAME FILE: the fastest and the median of the times in FILE, in ms.
summary() {
  sort -n "$2" | awk -v name="$1" '{ t[NR] = $1 * 1000 } END {
    printf "%-22s fastest %7.1f ms  median %7.1f ms\n", name, t[1], t[int((NR + 1) / 2)] }'
}

# peak COMMAND...: the peak resident memory of one run, in MiB.
peak() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ { printf "%.1f", $2 / 1024 }'
}

for size in 150 1024; do
  rom=rom$size
  "$romgen" $((size << 20)) >"$rom"
  echo "== $size MiB, $("$quorvel" "$rom" an -all | tail -1)"
  : >all.txt
  : >rank.txt
  : >old.txt
  : >oldrank.txt
  for _ in $(seq "$runs"); do
    seconds "$quorvel" "$rom" an -all >>all.txt
    seconds "$quorvel" "$rom" an -rank -all >>rank.txt
    [ -n "$old" ] && seconds "$old" "$rom" an -all >>old.txt
    [ -n "$oldRanks" ] && seconds "$old" "$rom" an -rank -all >>oldrank.txt
  done
  summary "-all" all.txt
  summary "-rank -all" rank.txt
  [ -n "$old" ] && summary "-all, $oldName" old.txt
  [ -n "$oldRanks" ] && summary "-rank -all, $oldName" oldrank.txt
  # ratio FILE FILE NAME: the median of the second's times over the first's, run by run.
  ratio() {
    paste "$1" "$2" | awk '{ print $2 / $1 }' | sort -n | awk -v name="$3" '{ r[NR] = $1 } END {
      printf "%s, run by run: median %.2f\n", name, r[int((NR + 1) / 2)] }'
  }
  ratio all.txt rank.txt "-rank -all / -all (target <= 2)"
  [ -n "$oldRanks" ] && ratio old.txt oldrank.txt "-rank -all / -all, $oldName"
  [ -n "$oldRanks" ] && ratio oldrank.txt rank.txt "-rank -all / -rank -all of $oldName"
  echo "peak memory: -all $(peak "$quorvel" "$rom" an -all) MiB," \
    "-rank -all $(peak "$quorvel" "$rom" an -rank -all) MiB"
  rm -f "$rom"
done
