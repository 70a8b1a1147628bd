#!/usr/bin/env bash
# Whole-process benchmark of "-dump" on a 4 MiB ROM: ROM-like bytes with, at 2 MiB, the script of
# examples/script.nes (without its header) and, at 3 MiB, a script of 4,000 lines ended by 00
# with its table of 32-bit pointers; each searched with "-pointers" and with "-mktbl -dump", so
# that the difference is what writing the table and the script costs. Each run's answer is
# checked first: the scripts must list 8 texts, and 4,000.
# Usage: bench/dump.sh [BUILD_DIR]   with a build made with -DQUORVEL_BENCH=ON.
# Needs hyperfine, jq and python3; the files go to a temporary folder, removed after.
set -euo pipefail

build=${1:-build-nosimd}
quorvel=$(realpath "$build/quorvel")
romgen=$(realpath "$build/bench/romgen")
script=$(realpath "$(dirname "$0")/../examples/script.nes")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "== generating 4 MiB in $work"
"$romgen" $((4 << 20)) >rom4m
tail -c +17 "$script" >script.bin
dd if=script.bin of=rom4m bs=1M seek=2 conv=notrunc status=none
# 4,000 lines from 3 MiB on in the encoding of script.nes (blank 5F, 'A' 20, 'a' 3A, end 00),
# their table of 32-bit values (offset + 0x8000000) after them; "Princess" in line 2,000.
python3 - <<'EOF'
import random
random.seed(4000)
words = ["castle", "knight", "dragon", "forest", "village", "treasure", "sword", "tower",
         "the", "and", "you", "have", "will", "shadow", "light", "river", "ancient", "hidden"]
def encode(text):
    return bytes(0x5F if c == " " else (ord(c) - 65 + 0x20 if c.isupper() else ord(c) - 97 + 0x3A)
                 for c in text) + b"\0"
at, texts, starts = 3 << 20, b"", []
for i in range(4000):
    line = " ".join(random.choice(words) for _ in range(3 + random.randrange(8)))
    if i == 2000:
        line = "the Princess " + line
    starts.append(at + len(texts))
    texts += encode(line[0].upper() + line[1:])
table = b"".join((s + 0x8000000).to_bytes(4, "little") for s in starts)
with open("rom4m", "r+b") as rom:
    rom.seek(3 << 20)
    rom.write(texts)
    rom.write(b"\xFF" * 16 + table)
EOF
cat rom4m >/dev/null # into the page cache

base=m1F8000 # the small script's values are offsets + 0x8000 from its own start, at 2 MiB
mkdir -p a b
(cd a && "$quorvel" ../rom4m '*rincess' -autocaps P -mktbl -dump -base "$base" >report.txt)
grep -q 'Script: rom4m.atlas.txt, 8 texts and 8 pointers' a/report.txt || { echo "wrong answer: the small script" >&2; exit 1; }
(cd b && "$quorvel" ../rom4m '*rincess' -autocaps P -disp 2 -mktbl -dump -base 8000000 >report.txt)
grep -q 'Script: rom4m.atlas.txt, 4000 texts and 4000 pointers' b/report.txt || { echo "wrong answer: the large script" >&2; exit 1; }

hyperfine -N --warmup 2 --runs 20 --export-json d.json \
  "$quorvel rom4m *rincess -autocaps P -pointers -base $base" \
  "$quorvel rom4m *rincess -autocaps P -mktbl -dump -f -base $base" \
  "$quorvel rom4m *rincess -autocaps P -disp 2 -pointers -base 8000000" \
  "$quorvel rom4m *rincess -autocaps P -disp 2 -mktbl -dump -f -base 8000000"

mean() { jq -r ".results[$1].mean" d.json; }
awk -v p8="$(mean 0)" -v d8="$(mean 1)" -v p4k="$(mean 2)" -v d4k="$(mean 3)" 'BEGIN {
    printf "8 texts:     -pointers %.1f ms, -mktbl -dump %.1f ms (+%.1f ms)\n", p8 * 1000, d8 * 1000, (d8 - p8) * 1000
    printf "4,000 texts: -pointers %.1f ms, -mktbl -dump %.1f ms (+%.1f ms)\n", p4k * 1000, d4k * 1000, (d4k - p4k) * 1000
  }'
