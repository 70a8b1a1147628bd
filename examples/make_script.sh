#!/usr/bin/env bash
# Writes examples/script.nes: a 40 KiB stand-in for an NES cartridge (an iNES header, 32 KiB of
# PRG ROM mapped at 0x8000, 8 KiB of CHR ROM) whose script of eight lines is listed by a table
# of 16-bit pointers, low byte first, as NES games keep them. The text's encoding: blank 5F,
# 'A' to 'Z' 20 to 39, 'a' to 'z' 3A to 53, a few signs after them, and 00 to end a line.
set -euo pipefail
out="${1:-$(dirname "$0")/script.nes}"

bytes=""
hex() { printf -v h '\\x%02x' "$1"; bytes+="$h"; }

encode() {
  local text="$1" i c code
  for ((i = 0; i < ${#text}; i++)); do
    c="${text:i:1}"
    printf -v code '%d' "'$c"
    case "$c" in
      [A-Z]) code=$((code - 65 + 0x20)) ;;
      [a-z]) code=$((code - 97 + 0x3A)) ;;
      ' ') code=0x5F ;;
      '!') code=0x54 ;;
      ',') code=0x55 ;;
      '.') code=0x56 ;;
      '?') code=0x57 ;;
      *) code=0x58 ;;
    esac
    hex "$code"
  done
  hex 0
}

# The header: "NES" 1A, two 16 KiB PRG banks, one 8 KiB CHR bank, mapper 0.
for b in 0x4E 0x45 0x53 0x1A 2 1 0 0 0 0 0 0 0 0 0 0; do hex "$b"; done
# File offsets 0010-07D7: bytes from a fixed linear congruential generator, standing for code,
# which ends with an RTS (60).
seed=4242
for ((i = 0x10; i < 0x7D7; i++)); do
  seed=$(((seed * 1103515245 + 12345) & 0x7FFFFFFF))
  hex $(((seed >> 16) & 0xFF))
done
hex 0x60
# 07D8: the script; its third line starts at 0800, so that the fourth starts at 0811.
lines=("Welcome to the castle." "Our King awaits." "Hello, traveler!"
       "The Princess is in another castle." "Thank you for playing!" "Come back soon."
       "Where is the key?" "Goodbye!")
starts=()
offset=0x7D8
for line in "${lines[@]}"; do
  starts+=("$offset")
  before=${#bytes}
  encode "$line"
  offset=$((offset + (${#bytes} - before) / 4))
done
# Zeros up to the pointer table at 1F20: eight entries of 16 bits, value = offset + 7FF0 (the
# PRG ROM at 0x8000 behind the 16-byte header).
for ((i = offset; i < 0x1F20; i++)); do hex 0; done
for start in "${starts[@]}"; do
  value=$((start + 0x7FF0))
  hex $((value & 0xFF))
  hex $((value >> 8))
done
printf "$bytes" > "$out"
# Zeros up to 40 KiB and 16 bytes: the rest of the PRG ROM and the CHR ROM.
size=$(stat -c %s "$out")
head -c $((16 + 0xA000 - size)) /dev/zero >> "$out"
