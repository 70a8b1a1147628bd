#!/usr/bin/env bash
# Writes examples/kana.nes: a 24 KiB stand-in for a Japanese NES cartridge (an iNES header, 16 KiB
# of PRG ROM, 8 KiB of CHR ROM) whose script is in hiragana as 8-bit fonts keep it: the 46 kana
# in gojuon order from 10 (あ) to 3D (ん), the voicing marks ゛ and ゜ as codes of their own
# after the kana they mark (が is か ゛), the blank 00, punctuation from 40, FF to end a line.
set -euo pipefail
# Bash reads the kana below as characters in a UTF-8 locale.
export LC_ALL=C.UTF-8
out="${1:-$(dirname "$0")/kana.nes}"

gojuon=あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん
voiced=がぎぐげござじずぜぞだぢづでどばびぶべぼ
voicedBases=かきくけこさしすせそたちつてとはひふへほ
semiVoiced=ぱぴぷぺぽ
semiVoicedBases=はひふへほ

bytes=""
hex() { printf -v h '\\x%02x' "$1"; bytes+="$h"; }

# The code of one kana of the gojuon order.
kana() {
  local prefix=${gojuon%%"$1"*}
  hex $((0x10 + ${#prefix}))
}

encode() {
  local text="$1" i c prefix
  for ((i = 0; i < ${#text}; i++)); do
    c="${text:i:1}"
    case "$c" in
      ' ') hex 0 ;;
      。) hex 0x40 ;;
      、) hex 0x41 ;;
      ！) hex 0x42 ;;
      ？) hex 0x43 ;;
      *)
        if [[ $voiced == *"$c"* ]]; then
          prefix=${voiced%%"$c"*}
          kana "${voicedBases:${#prefix}:1}"
          hex 0x3E
        elif [[ $semiVoiced == *"$c"* ]]; then
          prefix=${semiVoiced%%"$c"*}
          kana "${semiVoicedBases:${#prefix}:1}"
          hex 0x3F
        elif [[ $gojuon == *"$c"* ]]; then
          kana "$c"
        else
          echo "make_kana.sh: no code for $c" >&2
          exit 1
        fi
        ;;
    esac
  done
  hex 0xFF
}

# The header: "NES" 1A, one 16 KiB PRG bank, one 8 KiB CHR bank, mapper 0.
for b in 0x4E 0x45 0x53 0x1A 1 1 0 0 0 0 0 0 0 0 0 0; do hex "$b"; done
# File offsets 0010-080F: bytes from a fixed linear congruential generator, standing for code.
seed=5050
for ((i = 0x10; i < 0x810; i++)); do
  seed=$(((seed * 1103515245 + 12345) & 0x7FFFFFFF))
  hex $(((seed >> 16) & 0xFF))
done
# 0810: the script.
for line in "たびびとよ、よくぞ きた！" "どこからか こえがきこえる。" "おうさまが おまちです。" \
            "たびの ぶじを いのる。" "ぱぱは どこ？"; do
  encode "$line"
done
printf "$bytes" > "$out"
# Zeros up to the end of the PRG ROM and the CHR ROM.
size=$(stat -c %s "$out")
head -c $((16 + 0x4000 + 0x2000 - size)) /dev/zero >> "$out"
