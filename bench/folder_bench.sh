#!/usr/bin/env bash
# Benchmark of folders and disc images: a folder of 10,000 ROM-like files of 4 KiB to 1 MiB
# against one file of their bytes joined, and a raw CD image against a plain file of its size;
# wall time with hyperfine, peak RSS with GNU time, all in the page cache. The word is absent,
# so every byte is read.
# Usage: bench/folder_bench.sh [BUILD_DIR] [FILES]   with a build made with -DQUORVEL_BENCH=ON.
# Needs hyperfine, jq and GNU time; the files go to a temporary folder, removed after.
set -euo pipefail

build=${1:-build-bench}
files=${2:-10000}
quorvel=$(realpath "$build/quorvel")
gamegen=$(realpath "$build/bench/gamegen")
romgen=$(realpath "$build/bench/romgen")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "== generating $files files, their bytes joined, and a raw image of 1 GiB of user data in $work"
total=$("$gamegen" folder game "$files")
find game -type f -print0 | LC_ALL=C sort -z | xargs -0 cat >joined.bin
test "$(stat -c %s joined.bin)" = "$total"
"$gamegen" raw disc.bin $((1 << 30))
"$romgen" "$(stat -c %s disc.bin)" >plain.bin
cat joined.bin disc.bin plain.bin >/dev/null
find game -type f -print0 | xargs -0 cat >/dev/null
echo "$files files, $total bytes; disc.bin $(stat -c %s disc.bin) bytes"
"$quorvel" game princess | tail -1
"$quorvel" disc.bin princess | tail -1

echo "== the folder against its bytes joined, and one thread of the folder (taskset)"
hyperfine -N -i --warmup 2 --runs 10 --export-json folder.json \
  "$quorvel game princess" "$quorvel joined.bin princess" \
  "taskset -c 0 $quorvel game princess"
echo "== about 1.75 million hits listed and ranked: 'aq' in the random bytes"
hyperfine -N -i --warmup 1 --runs 5 --output=null --export-json hits.json \
  "$quorvel game aq -all" "$quorvel joined.bin aq -all" \
  "$quorvel game aq -rank" "$quorvel joined.bin aq -rank"

echo "== the raw image against a plain file of its size"
hyperfine -N -i --warmup 2 --runs 10 --export-json disc.json \
  "$quorvel disc.bin princess" "$quorvel plain.bin princess"

echo "== peak RSS"
rss() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'; }
rssFolder=$(rss "$quorvel" game princess)
rssJoined=$(rss "$quorvel" joined.bin princess)
rssDisc=$(rss "$quorvel" disc.bin princess)
rssFolderAll=$(rss "$quorvel" game aq -all)
rssFolderRank=$(rss "$quorvel" game aq -rank)

mean() { jq -r ".results[$2].mean" "$1"; }
echo "== summary"
awk -v f="$(mean folder.json 0)" -v j="$(mean folder.json 1)" -v one="$(mean folder.json 2)" \
  -v fa="$(mean hits.json 0)" -v ja="$(mean hits.json 1)" -v fr="$(mean hits.json 2)" -v jr="$(mean hits.json 3)" \
  -v d="$(mean disc.json 0)" -v p="$(mean disc.json 1)" \
  -v total="$total" -v raw="$(stat -c %s disc.bin)" -v rf="$rssFolder" -v rj="$rssJoined" \
  -v rd="$rssDisc" -v ra="$rssFolderAll" -v rr="$rssFolderRank" 'BEGIN {
    gib = 1024 * 1024 * 1024
    printf "folder: %.1f ms (%.2f GB/s), joined file: %.1f ms (%.2f GB/s): %.2f x the speed of one file\n", f * 1000, total / f / 1e9, j * 1000, total / j / 1e9, j / f
    printf "folder on one core: %.1f ms (%.2f GB/s)\n", one * 1000, total / one / 1e9
    printf "1.75 M hits: -all folder %.2f s, joined %.2f s; -rank folder %.2f s, joined %.2f s\n", fa, ja, fr, jr
    printf "raw image: %.1f ms (%.2f GB/s of the image), plain file of its size: %.1f ms: %.2f x the speed (target >= 0.5)\n", d * 1000, raw / d / 1e9, p * 1000, p / d
    printf "peak RSS: folder %.1f MiB, joined %.1f MiB, raw %.1f MiB, folder -all with hits %.1f MiB, folder -rank %.1f MiB\n", rf / 1024, rj / 1024, rd / 1024, ra / 1024, rr / 1024
  }'
