#!/usr/bin/env bash
# Writes examples/text16.bin: 1 KiB of a later system's script in 16-bit codes, low byte first,
# as GBA and DS games keep them: the code of a character is its ASCII code plus 0100 (blank 0120,
# 'A' 0141, 'a' 0161), and 0000 ends a line. Code-like bytes come before the text.
set -euo pipefail
out="${1:-$(dirname "$0")/text16.bin}"

bytes=""
hex() { printf -v h '\\x%02x' "$1"; bytes+="$h"; }

# 0000-00FF: bytes from a fixed linear congruential generator, standing for code.
seed=1616
for ((i = 0; i < 0x100; i++)); do
  seed=$(((seed * 1103515245 + 12345) & 0x7FFFFFFF))
  hex $(((seed >> 16) & 0xFF))
done
# 0100: the script, each line ended by 0000.
for line in "Hello, traveler!" "The Princess is in another castle." "Thank you for playing!"; do
  for ((i = 0; i < ${#line}; i++)); do
    printf -v code '%d' "'${line:i:1}"
    hex "$code"
    hex 1
  done
  hex 0
  hex 0
done
printf "$bytes" > "$out"
# Zeros up to 1 KiB.
size=$(stat -c %s "$out")
head -c $((1024 - size)) /dev/zero >> "$out"
