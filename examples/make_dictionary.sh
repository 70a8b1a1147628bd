#!/usr/bin/env bash
# Writes examples/dictionary.smc, a 4 KiB stand-in for a ROM whose text is compressed with a
# dictionary (pairs of letters and whole words as one code each, as many games store their
# script), and examples/dictionary-start.tbl, the part of its table a translator has at first:
# the dictionary's entries, read off the font, and none of the single letters.
set -euo pipefail
dir="${1:-$(dirname "$0")}"

# The dictionary: pairs at 80 to 93, words at A0 to A3. The compressor stores, at each place, the
# longest entry that starts there.
entries=(
  80=th 81=he 82=in 83=er 84=an 85=re 86=on 87=ou "88=e " "89=s " "8A=t " "8B= t" "8C= a" 8D=ss
  8E=es 8F=ll 90=ng 91=ea 92=yo "93=d "
  A0=Princess A1=castle "A2=the " "A3=you "
)

# The single characters, as in sample.smc: blank 00, 'A' to 'Z' 01 to 1A, 'a' to 'z' 1B to 34, a
# few signs after them, and FF to end a line.
single() {
  local c="$1" code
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
}

compress() {
  local text="$1" i=0 best best_length entry value length
  while ((i < ${#text})); do
    best="" best_length=0
    for entry in "${entries[@]}"; do
      value="${entry#*=}"
      length=${#value}
      if ((length > best_length)) && [[ "${text:i:length}" == "$value" ]]; then
        best="${entry%%=*}" best_length=$length
      fi
    done
    if ((best_length > 0)); then
      bytes+="\\x$best"
      i=$((i + best_length))
    else
      single "${text:i:1}"
      i=$((i + 1))
    fi
  done
}

bytes=""
# 0000-07FF: rising tile numbers, then bytes from a fixed linear congruential generator.
for ((i = 0; i < 0x400; i++)); do printf -v hex '\\x%02x' $((i & 0xFF)); bytes+="$hex"; done
seed=24680
for ((i = 0; i < 0x400; i++)); do
  seed=$(((seed * 1103515245 + 12345) & 0x7FFFFFFF))
  printf -v hex '\\x%02x' $(((seed >> 16) & 0xFF))
  bytes+="$hex"
done
# 0800: the script.
compress "Hello, traveler!|The Princess is in another castle.|You saved the Princess, thank you!|"
compress "The king is waiting for you in the castle.|"
printf "$bytes" >"$dir/dictionary.smc"
size=$(stat -c %s "$dir/dictionary.smc")
head -c $((4096 - size)) /dev/zero >>"$dir/dictionary.smc"

for entry in "${entries[@]}"; do printf '%s\n' "$entry"; done >"$dir/dictionary-start.tbl"
