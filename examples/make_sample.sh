#!/usr/bin/env bash
# Writes examples/sample.smc: a 4 KiB stand-in for a cartridge ROM, with tile-like and random
# bytes around a few lines of English text in an encoding where 'a' is 1B, not 61.
set -euo pipefail
out="${1:-$(dirname "$0")/sample.smc}"

# The text's encoding: blank 00, 'A' to 'Z' 01 to 1A, 'a' to 'z' 1B to 34, a few signs after
# them, and FF to end a line.
encode() {
  local text="$1" i c code
  for ((i = 0; i < ${#text}; i++)); do
    c="${text:i:1}"
    printf -v code '%d' "'$c"
    case "$c" in
      [A-Z]) code=$((code - 65 + 0x01)) ;;
      [a-z]) code=$((code - 97 + 0x1B)) ;;
      ' ') code=0 ;;
      '!') code=0x35 ;;
      ',') code=0x36 ;;
      '.') code=0x37 ;;
      '|') code=0xFF ;;
      *) code=0x38 ;;
    esac
    printf -v hex '\\x%02x' "$code"
    bytes+="$hex"
  done
}

bytes=""
# 0000-07FF: rising tile numbers, then bytes from a fixed linear congruential generator.
for ((i = 0; i < 0x400; i++)); do printf -v hex '\\x%02x' $((i & 0xFF)); bytes+="$hex"; done
seed=12345
for ((i = 0; i < 0x400; i++)); do
  seed=$(((seed * 1103515245 + 12345) & 0x7FFFFFFF))
  printf -v hex '\\x%02x' $(((seed >> 16) & 0xFF))
  bytes+="$hex"
done
# 0800: the text.
encode "Hello, traveler!|The Princess is in another castle.|Thank you for playing!|"
# Then zeros up to 4 KiB.
printf "$bytes" > "$out"
size=$(stat -c %s "$out")
head -c $((4096 - size)) /dev/zero >> "$out"
