#!/usr/bin/env bash
# Writes examples/credits.smc, a 4 KiB stand-in for an arcade-era ROM whose credits font holds
# only the letters of its maker's name and of the word after it, stored in the order they were
# drawn, not in alphabetical order: no relative search can find the text, "-anyorder" can.
set -euo pipefail
out="${1:-$(dirname "$0")/credits.smc}"

# The font, in drawing order from 40 on: the letters of "MORIKAWA DENKI PRESENTS" as they first
# occur, the blank among them.
font="MORIKAW DENPST"

encode() {
  local text="$1" i c at
  for ((i = 0; i < ${#text}; i++)); do
    c="${text:i:1}"
    at="${font%%"$c"*}"
    printf -v hex '\\x%02x' $((0x40 + ${#at}))
    bytes+="$hex"
  done
}

bytes=""
# 0000-07FF: rising tile numbers, then bytes from a fixed linear congruential generator.
for ((i = 0; i < 0x400; i++)); do printf -v hex '\\x%02x' $((i & 0xFF)); bytes+="$hex"; done
seed=13579
for ((i = 0; i < 0x400; i++)); do
  seed=$(((seed * 1103515245 + 12345) & 0x7FFFFFFF))
  printf -v hex '\\x%02x' $(((seed >> 16) & 0xFF))
  bytes+="$hex"
done
# 0800: the two lines of the credits, each ended by FF.
encode "MORIKAWA DENKI"
bytes+='\xff'
encode "PRESENTS"
bytes+='\xff'
printf "$bytes" >"$out"
size=$(stat -c %s "$out")
head -c $((4096 - size)) /dev/zero >>"$out"
